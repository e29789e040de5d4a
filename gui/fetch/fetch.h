#pragma once
// The GUI's fetches: a URL fetched by its scheme (http and https through
// the web client, local files below the page folder, the TFTP client, the
// phone's own qelt scheme), the one provisioning pop-up and the software
// update of the pending firmware address. It owns the pop-up's id and
// that address; it reads the settings view and fetches through the
// clients it is handed at construction, and what it asks of the parts
// above it goes out as events.

#include "core/event_list.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "gui/base/services.h"
#include "settings/setting_ids.h"

class tftpclient;
class webclient;

// What the fetches tell the parts above them.
class fetch_events {
 public:
  virtual ~fetch_events() = default;
  // A TFTP fetch was made.
  virtual void tftp_fetch_made() {}
  // A qelt://mb_exit address asks to close the minibrowser's document.
  virtual void minibrowser_exit() {}
  // The pop-up `id` is to close, staying in the state it shows over.
  virtual void close_message(int /*id*/) {}
  // A pop-up is to show; its id is then kept in gui_fetch::message_id.
  virtual void show_message(const str& /*title*/, const str& /*text*/, int /*ms*/, int /*id*/) {}
  // The software update to `url` is to be prepared (and started or offered).
  virtual void software_update(const str& /*url*/) {}
};

class gui_fetch {
 public:
  // Null clients: their schemes answer 503.
  explicit gui_fetch(gui_settings_view& settings, webclient* web = nullptr, tftpclient* tftp = nullptr)
      : settings_(settings), web_(web), tftp_(tftp) {}
  gui_fetch(const gui_fetch&) = delete;
  gui_fetch& operator=(const gui_fetch&) = delete;

  // What an http or https fetch takes at most: a document, a picture or
  // the answer to a key's URL. A longer body is refused as it arrives,
  // with the web client's code 4242 and no body.
  static constexpr int kMaxBodyBytes = kMaxDocumentBytes;

  // The callback (may be null) gets the result; a file always gives 200,
  // empty when the file is missing or outside the page folder. Without a
  // client the result is 503.
  void fetch_url(const WebUri& uri, fetch_callback callback, const str& context, int option);
  // Replaces the last provisioning pop-up by one with the language texts
  // of the two keys, and keeps its id.
  void show_provisioning_message(const str& title_key, const str& text_key, int ms, int id);
  // Starts the software update from firmware_update_uri (may defer it).
  void software_update();

  // Raised when a TFTP fetch is made (provisioning notes it), by
  // qelt://mb_exit (the minibrowser closes the document it shows), for
  // the provisioning pop-up and for the software update.
  event_list<fetch_events> events;

  // The id of the provisioning pop-up shown last.
  int provisioning_message_id = 0;
  // The id of the pop-up message shown last (a counter).
  int message_id = 0;
  // The pending firmware address the software update uses.
  str firmware_update_uri;

 private:
  gui_settings_view& settings_;
  webclient* web_;
  tftpclient* tftp_;
};
