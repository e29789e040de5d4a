#pragma once
// The action URLs: on telephony events (and for keys and documents) the
// phone requests the URL the administrator set, its "$" query values
// filled with the call's, the identity's and the phone's values, an LED
// text and any setting that is not a secret. It keeps no state; what it
// reads it asks of the calls and the identities it is handed at
// construction; the answer to a request is an event.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/event_list.h"
#include "gui/base/services.h"
#include "gui/calls/channels.h"
#include "gui/identities/identities_events.h"
#include "settings/setting_ids.h"

class gui_calls;
class gui_identities;
class settings;
class sip_interface;

// What the action URLs tell the components above them: each subscribes
// to gui_action_urls::events for its own lifetime.
class action_urls_events {
 public:
  virtual ~action_urls_events() = default;
  // The answer to a requested action URL (the minibrowser shows a document
  // of its own and logs anything else).
  virtual void action_url_answered(const WebUri& uri, const str& tag, int status, const str& body);
};

// The setting that holds the action URL of an event name; -1 for none.
int action_url_setting(const str& event);

class gui_action_urls {
 public:
  static constexpr int kIdentities = 12;

  // All outlive the component; the URLs are requested with `fetches`.
  gui_action_urls(gui_settings_view& settings, sip_interface& sip, gui_calls& calls, gui_identities& identities,
                  const url_fetcher& fetches);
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

  gui_settings_view& settings() const { return settings_; }

  // The expansion modules lid reported, for "$expansion_module".
  void set_expansion_module_count(int count) { expansion_module_count_ = count; }

  event_list<action_urls_events> events;

 private:
  // The first call (the last with `reverse`) in one of `states`; null when none.
  const line_status* find_channel(const list<int>& states, bool reverse);

  gui_settings_view& settings_;
  const url_fetcher& fetches_;
  sip_interface& sip_;
  gui_calls& calls_;
  gui_identities& identities_;
  int expansion_module_count_ = 0;

  // The identities' registration events (action_url_identity_answers.cpp).
  class identities_answers final : public identities_events {
   public:
    explicit identities_answers(gui_action_urls& urls) : urls_(urls) {}
    void action_url(const str& event, const str& argument) override;

   private:
    gui_action_urls& urls_;
  };
  identities_answers identities_answers_{*this};
  identities_events_registration identities_subscription_;
};
