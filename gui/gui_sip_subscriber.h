#pragma once
// The SIP stack's reports that the GUI's other components handle
// (identities and registration, the party texts, the message screens and
// pop-ups, action URLs, number guesses, settings reloads): subscribed to
// the stack's call events for the GUI's lifetime and handed to the
// component through the GUI's members. The calls, the call features and
// the keys subscribe for themselves.

#include "sip/call_events.h"

class gui_object;

class gui_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  gui_sip_subscriber(gui_object& gui, call_event_list& events);

  void if_remote_party(const str& call_id, const str& remote, const str& number, const str& display, int force,
                       int on_behalf_of, int asserted, int alert_class) override;
  void if_challenge(const str& identity, const str& realm, const str& user) override;
  void If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                       const str& status_text) override;
  void If_logoff(int identity, int arg) override;
  void reset_identity_states(bool keep_no_auto_logoff) override;
  void load_config() override;
  void InterfaceWaitingOnNtp() override;
  void if_mwi_account(const str& to, const str& from_uri, const str& body) override;
  void show_message(const str& title, const str& text, int ms, int flag) override;
  void send_action_url(const str& event, const str& text1, const str& text2, int flag) override;
  void if_check_sync() override;
  void if_xml_notify(const str& body) override;
  void if_message_summary(int identity, const str& from, const str& body) override;
  void add_number_guesses(const list<str>& lines, const list<str>& addresses) override;
  void if_number_guess(const str& guess) override;
  void if_proxy_config(const str& server) override;
  void set_feature_event_refused(bool refused) override;
  void set_importing_settings(bool on) override;
  void if_sipfrag_to(const str& call_id, const str& to) override;

 private:
  gui_object& gui_;
  call_events_registration registration_;
};
