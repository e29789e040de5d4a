#pragma once
// The call view pushed to the web page's clients: on each call event the
// GUI reports, an HTML fragment of the call (who rings, who talks, the
// party's picture, the links that accept, hang up or call back) followed
// by the call lists, sent while `with_flash` is on and someone listens.
// What it needs of the GUI and the web server it asks of the host it is
// handed at construction.

#include "core/str.h"
#include "core/uri.h"

// A call as the pushed view shows it.
struct web_push_call {
  int id = 0;
  str remote;
  WebUri picture;
};

// Which call a new push client is shown first.
enum class web_push_call_kind {
  outgoing,  // calling or ringback
  ringing,
  talking,  // connected or on hold
};

class gui_web_push_host {
 public:
  virtual ~gui_web_push_host() = default;
  // Whether pushing is on (`with_flash`).
  virtual bool push_enabled() = 0;
  virtual bool has_web_push_clients() = 0;
  virtual void push_web_status(const str& fragment) = 0;
  virtual str web_text(int id) = 0;
  virtual str format_remote_identity(const str& party) = 0;
  virtual str call_lists_html() = 0;
  // False when no call has the id, respectively none of the kind.
  virtual bool call_by_id(int id, web_push_call& call) = 0;
  virtual bool first_call(web_push_call_kind kind, web_push_call& call) = 0;
  virtual void set_call_picture(int id, const WebUri& picture) = 0;
};

class gui_web_push {
 public:
  explicit gui_web_push(gui_web_push_host& host) : host_(host) {}
  gui_web_push(const gui_web_push&) = delete;
  gui_web_push& operator=(const gui_web_push&) = delete;

  // The call view pushed to web clients (with_flash on): "RING",
  // "INTRUDE", "CONNECTED", "BUSY", "FREE", "FINISHED" or "CLOSED".
  void push_web_call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                            const str& ring_picture);
  str web_party_text(const str& party);
  // The fragment of an event; empty for an event name outside the list.
  str web_call_fragment(const str& event, const str& call_id, const str& text, const str& free_picture,
                        const str& ring_picture);
  // Sends the present call state to a new push client.
  void push_web_line_state();

 private:
  gui_web_push_host& host_;
};
