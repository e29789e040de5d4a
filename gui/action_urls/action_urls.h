#pragma once
// The action URLs: on telephony events (and for keys and documents) the
// phone requests the URL the administrator set, its "$" query values
// filled with the call's, the identity's and the phone's values, an LED
// text and any setting that is not a secret. It keeps no state; what it
// reads of the GUI and the request itself go through the host it is
// handed at construction.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/base/services.h"
#include "gui/calls/channels.h"
#include "settings/setting_ids.h"

class settings;

class gui_action_urls_host {
 public:
  virtual ~gui_action_urls_host() = default;

  // ---- The calls ----
  // The call a Call-ID text names; null when none.
  virtual const line_status* find_channel_by_id(const str& call_id) = 0;
  // The first call (the last with `reverse`) in one of `states`; null when none.
  virtual const line_status* find_channel(const list<int>& states, bool reverse, bool negate) = 0;
  virtual int channel_count() = 0;
  // The SIP stack's Call-ID of the call `id`.
  virtual str sip_call_id(const str& id) = 0;
  virtual str normalize_uri(const str& uri) = 0;

  // ---- The identities and the phone ----
  virtual str identity_address(int identity) = 0;
  virtual int current_identity_number() = 0;
  virtual bool registration_pending() = 0;
  virtual int expansion_module_count() = 0;

  // Requests the expanded URL; the answer goes to the minibrowser.
  virtual void request_action_url(const WebUri& uri) = 0;
};

// The setting that holds the action URL of an event name; -1 for none.
int action_url_setting(const str& event);

class gui_action_urls {
 public:
  static constexpr int kIdentities = 12;

  gui_action_urls(gui_action_urls_host& host, gui_settings_view& settings) : host_(host), settings_(settings) {}
  gui_action_urls(const gui_action_urls&) = delete;
  gui_action_urls& operator=(const gui_action_urls&) = delete;

  // Requests the action URL set for `event`; nothing when none is set.
  void send_action_url(const str& event, const str& call_id, const str& parameter);
  // Expands the "$" query values and requests the URL; nothing for an empty one.
  void post_action_url(const WebUri& uri, const str& call_id, const str& parameter);
  // The URL with its "$" query values filled in.
  WebUri replace_query_variables(const WebUri& url, const str& call_id, const str& led_text);
  // The channel whose "$" call variables a URL gets: the call id's, or with
  // none the last ringing, connected or ringback one, else the last calling.
  const line_status* query_channel(const str& call_id);
  // A call, identity, LED or phone variable; false for any other name.
  bool call_or_phone_variable(const str& name, const line_status* channel, const str& call_id,
                              const list<str>& led_fields, str& value);

  gui_action_urls_host& host() { return host_; }
  gui_settings_view& settings() const { return settings_; }

 private:
  gui_action_urls_host& host_;
  gui_settings_view& settings_;
};
