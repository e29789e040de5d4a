/*
 * Joins two roles in one object: a listener on its own `events` list and the one who answers the
 * stack's queries. A test sets `lookups` first, lets the stack run, then compares `calls` with the
 * texts it expects. Events reach the overrides through `events`, to which registration_ ties the
 * recorder for as long as it lives, and end up in `calls`. The stack must not use `events` or the
 * recorder after the object is gone.
 */
#pragma once
// A GUI for the SIP stack's tests: records what the stack tells the GUI as
// "name argument" texts, oldest first, and answers the stack's questions
// from fields the test sets (the rest as a stack alone). Hand a stack
// `events` and the recorder itself as its call queries.

#include "sip/call_events.h"

// Events arrive through the first base and questions through the second, whose own answers stand
// for any query not overridden here.
class recorded_call_events : public call_events, public quiet_call_queries {
 public:
  // What the lookups answer.
  struct answers {
    // The size has to agree with the range check in fkey_value(), which uses the number 128
    // itself.
    str fkey_values[128];  // by key index
    // Preferred over holding_call_id whenever it is not empty; see connected_channel_call_id().
    str connected_call_id;
    str holding_call_id;
    // An id is removed when take_private_transfer() finds it, so this list shrinks as the stack
    // asks.
    list<str> private_transfers;  // call ids whose channel has the mark
    str shared_line_uris;
    // Handed back for whatever address is asked about, so a test with several addresses can't give
    // them different identities at the same time.
    int identity_for_address = -1;
    int redirect_timeout_seconds = 0;
    int ringback_cycle_ms = 0;
    // What update_parked_call() returns; recording a parked call does not turn it to true.
    bool parked_call_known = false;
  };

  // Nothing in this class empties the list. A test that checks several steps clears it between
  // them or compares the whole history.
  list<str> calls;
  // Read at the moment of each query, so a change made halfway through a test counts from the next
  // question on.
  answers lookups;
  // The stack's call events, heard by this recorder.
  call_event_list events;

  void if_ring(const str& call_id, int, const str&, const str&, const str&, const str&, const str&, int, const str&,
               const str&, int, int, const list<str>&, const str&, const str&) override;
  void if_ring_ice_ok(const str& call_id) override;
  void if_ringing(const str& call_id, const str&, const str&, int) override;
  void if_connected(const str& call_id, int, int) override;
  void if_talkagain(const str& call_id, int) override;
  void if_state(const str& call_id, const str&) override;
  void if_remote_party(const str& call_id, const str&, const str&, const str&, int, int, int, int) override;
  void if_alert_info(const str& alert_uri, const str&) override;
  void if_incoming_call_info(const str& call_id, const str&, const str&, const str&) override;
  void if_challenge(const str& identity, const str&, const str&) override;
  void reset_channel_text(const str& call_id) override;
  void SipReportsEndOfIncomingCall(const str& call_id, const str&, const str&, const str&, int) override;
  void set_fkey_dialog_state(const str& uri, const str&) override;
  void if_busy(const str& call_id, const str&, const str&) override;
  void if_unreach(const str& call_id, const str&, const str&) override;
  void if_call_failed(const str& call_id, const str&) override;
  void if_early_media(const str& call_id) override;
  void ring_or_early_media(const str& call_id, const str&) override;
  void InterfaceCallProgress(const str& id, bool flag) override;
  void If_Registration(const str& kind, const str& state, const str& identity, const str&,
                       const str& status_text) override;
  void If_logoff(int identity, int) override;
  void reset_identity_states(bool) override;
  void if_hold(const str& call_id) override;
  void if_call_changed(const str& call_id) override;
  void if_call_finished(const str& call_id) override;
  void if_hold_reject(const str& call_id, int code) override;
  void InterfaceRetrieveRejected(const str& call_id, int code) override;
  void if_transfer_done(const str& call_id, int flag) override;
  void if_refer(const str& call_id, const str&, const str&, const str& target) override;
  void if_set_channel_text(const str& call_id, const str& text) override;
  void InterfaceWaitingOnNtp() override;
  void drop_first_channel_contact(const str& call_id) override;
  void if_talk_hold_event(const str& call_id, const str&) override;
  void if_desktop_message(const str& identity, const str&, const str&, const str&, const from_to_spec&,
                          const str&) override;
  void if_mwi_account(const str& to, const str&, const str&) override;
  // Event packages: recorded with their first arguments joined by blanks.
  void if_shared_line_state(const str& uris, const str& appearance, const str& state) override;
  void if_line_seize(const str& call_id, bool active) override;
  void if_check_sync() override;
  void if_xml_notify(const str& body) override;
  void if_message_summary(int identity, const str& from, const str& body) override;
  // A named parameter here is not always a recorded one: `from` is left out of the text, as are
  // the addresses, entity URIs, callee, document and key mapping body in the declarations below.
  void if_x_buttons(const str& identity, const str& from, const str& body) override;
  void add_number_guesses(const list<str>& lines, const list<str>& addresses) override;
  void if_number_guess(const str& guess) override;
  void if_proxy_config(const str& server) override;
  void if_dialog(const str& name, const str& state, const str& entity_uri) override;
  void if_dialog_key_state(const SubscriptionConfig& key, const str& state, const str& entity_uri, const str& caller,
                           const str& callee, const str& replaces, const str& pickup_uri) override;
  void if_fkey_notify(const xml_tree& document, const str& part) override;
  void if_presence(const str& value, const str& entity, const str& note, const str& user_input) override;
  void if_presence_updated(int identity) override;
  void set_feature_event_refused(bool refused) override;
  void set_importing_settings(bool on) override;
  void set_cmc_events(bool on) override;
  bool update_parked_call(const str& sip_call_id, const str& remote, const str& target) override;
  void if_key_mapping(const str& call_id, const str& body) override;
  void if_sipfrag_to(const str& call_id, const str& to) override;
  void if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) override;
  // This query and the three after it ignore their arguments and leave no text in `calls`, so a
  // test that compares the full list needn't expect them, and can't prove that they were asked.
  str shared_line_uris(const str&) override { return lookups.shared_line_uris; }
  int identity_for_address(const str&, bool) override { return lookups.identity_for_address; }
  int redirect_timeout_seconds(int) override { return lookups.redirect_timeout_seconds; }
  int ringback_cycle_ms(const str&) override { return lookups.ringback_cycle_ms; }
  str fkey_value(int key) override;
  str fkey_identity_text(int key) override;
  // Also unrecorded, while the other queries defined in the .cpp file leave a text.
  str connected_channel_call_id(bool holding_too) override;
  bool take_private_transfer(const str& call_id) override;

 private:
  // One blank stands between name and argument even when the argument is empty. Changing the
  // format here changes nearly every text the tests compare.
  void note(const char* name, const str& arg) { calls.push_back(str(name) + " " + arg); }

  // Must stay declared after `events`: members are built in order of declaration and destroyed in
  // reverse, so the list exists before this takes it and outlives it. `calls` and `lookups` are
  // likewise ready before an event can arrive.
  call_events_registration registration_{events, *this};
};
