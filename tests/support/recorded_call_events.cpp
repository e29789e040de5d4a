/*
 * Turns what the stack reports into texts appended to `calls`, nearly all of them through note()
 * with the method's name and some of its arguments. Arguments without a parameter name never reach
 * the text, so a test can't check them through `calls`. Texts are added in the order of the calls
 * and repeats are kept. The methods that return a value answer from `lookups` or with a constant,
 * and take_private_transfer() also changes `lookups`.
 */
#include "support/recorded_call_events.h"

// Of the fifteen arguments only the call id is kept: a ring for "c1" gives "if_ring c1". The name
// is a string literal here and in the methods below, so renaming a method leaves the recorded text
// as it was until the literal is changed too.
void recorded_call_events::if_ring(const str& call_id, int, const str&, const str&, const str&, const str&,
                                   const str&, int, const str&, const str&, int, int, const list<str>&, const str&,
                                   const str&) {
  note("if_ring", call_id);
}
void recorded_call_events::if_ring_ice_ok(const str& call_id) { note("if_ring_ice_ok", call_id); }
void recorded_call_events::if_ringing(const str& call_id, const str&, const str&, int) {
  note("if_ringing", call_id);
}
void recorded_call_events::if_connected(const str& call_id, int, int) { note("if_connected", call_id); }
void recorded_call_events::if_talkagain(const str& call_id, int) { note("if_talkagain", call_id); }
void recorded_call_events::if_state(const str& call_id, const str&) { note("if_state", call_id); }
void recorded_call_events::if_remote_party(const str& call_id, const str&, const str&, const str&, int, int, int,
                                           int) {
  note("if_remote_party", call_id);
}
// There is no call id among the arguments, so the text carries the alert URI, and two alerts with
// the same URI leave equal texts.
void recorded_call_events::if_alert_info(const str& alert_uri, const str&) { note("if_alert_info", alert_uri); }
void recorded_call_events::if_incoming_call_info(const str& call_id, const str&, const str&, const str&) {
  note("if_incoming_call_info", call_id);
}
void recorded_call_events::if_challenge(const str& identity, const str&, const str&) {
  note("if_challenge", identity);
}
void recorded_call_events::reset_channel_text(const str& call_id) { note("reset_channel_text", call_id); }
void recorded_call_events::SipReportsEndOfIncomingCall(const str& call_id, const str&, const str&, const str&,
                                                       int) {
  note("SipReportsEndOfIncomingCall", call_id);
}
void recorded_call_events::set_fkey_dialog_state(const str& uri, const str&) {
  note("set_fkey_dialog_state", uri);
}
void recorded_call_events::if_busy(const str& call_id, const str&, const str&) { note("if_busy", call_id); }
void recorded_call_events::if_unreach(const str& call_id, const str&, const str&) { note("if_unreach", call_id); }
void recorded_call_events::if_call_failed(const str& call_id, const str&) { note("if_call_failed", call_id); }
void recorded_call_events::if_early_media(const str& call_id) { note("if_early_media", call_id); }
void recorded_call_events::ring_or_early_media(const str& call_id, const str&) {
  note("ring_or_early_media", call_id);
}
// The flag is written as a digit after the id: "c1" with true gives "InterfaceCallProgress c1 1".
void recorded_call_events::InterfaceCallProgress(const str& id, bool flag) {
  note("InterfaceCallProgress", id + (flag ? " 1" : " 0"));
}
// The unnamed fourth argument is dropped without a gap. The other four are joined by single blanks
// even when empty, so an empty identity shows as two blanks in a row.
void recorded_call_events::If_Registration(const str& kind, const str& state, const str& identity, const str&,
                                           const str& status_text) {
  note("If_Registration", kind + " " + state + " " + identity + " " + status_text);
}
void recorded_call_events::If_logoff(int identity, int) { note("If_logoff", str(identity, 0)); }
// Pushed directly instead of through note(), so the text is the bare name with no blank at its
// end.
void recorded_call_events::reset_identity_states(bool) { calls.push_back(str("reset_identity_states")); }
void recorded_call_events::if_hold(const str& call_id) { note("if_hold", call_id); }
void recorded_call_events::if_call_changed(const str& call_id) { note("if_call_changed", call_id); }
void recorded_call_events::if_call_finished(const str& call_id) { note("if_call_finished", call_id); }
// The code follows the call id: "c1" refused with 488 gives "if_hold_reject c1 488".
void recorded_call_events::if_hold_reject(const str& call_id, int code) {
  note("if_hold_reject", call_id + " " + str(code, 0));
}
void recorded_call_events::InterfaceRetrieveRejected(const str& call_id, int code) {
  note("InterfaceRetrieveRejected", call_id + " " + str(code, 0));
}
void recorded_call_events::if_transfer_done(const str& call_id, int flag) {
  note("if_transfer_done", call_id + " " + str(flag, 0));
}
void recorded_call_events::if_refer(const str& call_id, const str&, const str&, const str& target) {
  note("if_refer", call_id + " " + target);
}
void recorded_call_events::if_set_channel_text(const str& call_id, const str& text) {
  note("if_set_channel_text", call_id + " " + text);
}
// The empty argument still gets note()'s separator, so the recorded text ends in a blank:
// "InterfaceWaitingOnNtp ". An expected text has to include it.
void recorded_call_events::InterfaceWaitingOnNtp() { note("InterfaceWaitingOnNtp", str()); }
void recorded_call_events::drop_first_channel_contact(const str& call_id) {
  note("drop_first_channel_contact", call_id);
}
void recorded_call_events::if_talk_hold_event(const str& call_id, const str&) {
  note("if_talk_hold_event", call_id);
}
// Only the identity is kept; the message itself can't be checked through `calls`.
void recorded_call_events::if_desktop_message(const str& identity, const str&, const str&, const str&,
                                              const from_to_spec&, const str&) {
  note("if_desktop_message", identity);
}
void recorded_call_events::if_mwi_account(const str& to, const str&, const str&) { note("if_mwi_account", to); }

// The question is recorded before the range check, so a key outside the table still leaves a text.
str recorded_call_events::fkey_value(int key) {
  note("fkey_value", str(key, 0));
  // Valid keys are 0 to 127, the size of the table; -1 or 128 gets an empty text instead of a read
  // past the array.
  return key >= 0 && key < 128 ? lookups.fkey_values[key] : str();
}
// Answers "1" for any key, even one that fkey_value() has no entry for; `lookups` has no field to
// change this.
str recorded_call_events::fkey_identity_text(int key) {
  note("fkey_identity_text", str(key, 0));
  return str("1");
}
// Leaves no text in `calls`, unlike the queries next to it.
str recorded_call_events::connected_channel_call_id(bool holding_too) {
  // A connected call wins. The held one is given only when none is connected and the caller asked
  // for it: with an empty connected id and "h1" held, true gives "h1" and false gives an empty
  // text.
  return !lookups.connected_call_id.empty() || !holding_too ? lookups.connected_call_id : lookups.holding_call_id;
}
// The mark is used up by asking: with "c1" listed once, the first call returns true and the second
// false. Both are recorded, so `calls` shows how often the stack asked but not what it was told.
bool recorded_call_events::take_private_transfer(const str& call_id) {
  note("take_private_transfer", call_id);
  auto it = lookups.private_transfers.find(call_id);
  if (!it.valid()) return false;
  // Erasing ends the use of the iterator; a test that needs the mark again must add the id to
  // `lookups` anew.
  lookups.private_transfers.erase(it);
  return true;
}

void recorded_call_events::if_shared_line_state(const str& uris, const str& appearance, const str& state) {
  note("if_shared_line_state", uris + " " + appearance + " " + state);
}
// The flag becomes a word here, not a digit: "if_line_seize c1 active" or "if_line_seize c1
// inactive".
void recorded_call_events::if_line_seize(const str& call_id, bool active) {
  note("if_line_seize", call_id + (active ? " active" : " inactive"));
}
// As with InterfaceWaitingOnNtp(), the empty argument leaves a blank at the end of the text.
void recorded_call_events::if_check_sync() { note("if_check_sync", str()); }
void recorded_call_events::if_xml_notify(const str& body) { note("if_xml_notify", body); }
void recorded_call_events::if_message_summary(int identity, const str& from, const str& body) {
  note("if_message_summary", str(identity, 0) + " " + from + " " + body);
}
void recorded_call_events::if_x_buttons(const str& identity, const str&, const str& body) {
  note("if_x_buttons", identity + " " + body);
}
// The lines become one text with commas between them, so a comma inside a line can't be told from
// a separator. The addresses are not recorded.
void recorded_call_events::add_number_guesses(const list<str>& lines, const list<str>&) {
  note("add_number_guesses", str::join(lines, str(",")));
}
void recorded_call_events::if_number_guess(const str& guess) { note("if_number_guess", guess); }
void recorded_call_events::if_proxy_config(const str& server) { note("if_proxy_config", server); }
void recorded_call_events::if_dialog(const str& name, const str& state, const str&) {
  note("if_dialog", name + " " + state);
}
// Takes the key's target in place of the whole key and leaves out the second text after the state
// and the one after the caller. Empty fields keep their blanks: target "a", state "s", no caller,
// no replaces and pickup "p" give "a s", three blanks, then "p".
void recorded_call_events::if_dialog_key_state(const SubscriptionConfig& key, const str& state, const str&,
                                               const str& caller, const str&, const str& replaces,
                                               const str& pickup_uri) {
  note("if_dialog_key_state", key.target + " " + state + " " + caller + " " + replaces + " " + pickup_uri);
}
// The document is not turned into text; only the part's name shows that the event came.
void recorded_call_events::if_fkey_notify(const xml_tree&, const str& part) { note("if_fkey_notify", part); }
// The third text is called note_text because a parameter named note would hide the note() method
// called below. Fields are joined by commas, so empty ones stay visible: "open", "e", "" and ""
// give "if_presence open,e,,".
void recorded_call_events::if_presence(const str& value, const str& entity, const str& note_text,
                                       const str& user_input) {
  note("if_presence", value + "," + entity + "," + note_text + "," + user_input);
}
void recorded_call_events::if_presence_updated(int identity) { note("if_presence_updated", str(identity, 0)); }
void recorded_call_events::set_feature_event_refused(bool refused) {
  note("set_feature_event_refused", str(refused ? "1" : "0"));
}
void recorded_call_events::set_importing_settings(bool on) { note("set_importing_settings", str(on ? "1" : "0")); }
void recorded_call_events::set_cmc_events(bool on) { note("set_cmc_events", str(on ? "1" : "0")); }
// The answer is the same for any call; the arguments affect only the recorded text.
bool recorded_call_events::update_parked_call(const str& sip_call_id, const str& remote, const str& target) {
  note("update_parked_call", sip_call_id + " " + remote + " " + target);
  return lookups.parked_call_known;
}
void recorded_call_events::if_key_mapping(const str& call_id, const str&) { note("if_key_mapping", call_id); }
void recorded_call_events::if_sipfrag_to(const str& call_id, const str& to) { note("if_sipfrag_to", call_id + " " + to); }
// The order differs from the parameters: call id and tone come first, and the caller stands last
// in brackets, which mark where it starts and ends even when it is empty or contains blanks.
void recorded_call_events::if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) {
  note("if_call_waiting_info", sip_call_id + " " + tone + " [" + caller + "]");
}
