#pragma once
// The SIP stack's reports that the function keys and their LEDs show
// (presence, shared-line and dialog states, key maps, the boss-admin
// line): subscribed to the stack's call events for the subscriber's
// lifetime.

#include "sip/call_events.h"

class gui_keys;
class gui_fkey_actions;

class keys_sip_subscriber final : public call_events {
 public:
  // All three outlive the subscriber.
  keys_sip_subscriber(gui_keys& keys, gui_fkey_actions& actions, call_event_list& events);

  void InterfaceCallProgress(const str& id, bool flag) override;
  void IfOcsBossAdminState(int key, int state) override;
  void if_shared_line_state(const str& uris, const str& appearance, const str& state) override;
  void if_line_seize(const str& call_id, bool active) override;
  void if_x_buttons(const str& identity, const str& from, const str& body) override;
  void if_fkey_notify(const xml_tree& document, const str& part) override;
  void if_presence(const str& value, const str& entity, const str& note, const str& user_input) override;
  void if_key_mapping(const str& call_id, const str& body) override;

 private:
  gui_keys& keys_;
  gui_fkey_actions& actions_;
  call_events_registration registration_;
};
