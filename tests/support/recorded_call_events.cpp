#include "support/recorded_call_events.h"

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
void recorded_call_events::InterfaceCallProgress(const str& id, bool flag) {
  note("InterfaceCallProgress", id + (flag ? " 1" : " 0"));
}
void recorded_call_events::If_Registration(const str& kind, const str& state, const str& identity, const str&,
                                           const str& status_text) {
  note("If_Registration", kind + " " + state + " " + identity + " " + status_text);
}
void recorded_call_events::If_logoff(int identity, int) { note("If_logoff", str(identity, 0)); }
void recorded_call_events::reset_identity_states(bool) { calls.push_back(str("reset_identity_states")); }
void recorded_call_events::if_hold(const str& call_id) { note("if_hold", call_id); }
void recorded_call_events::if_call_changed(const str& call_id) { note("if_call_changed", call_id); }
void recorded_call_events::if_call_finished(const str& call_id) { note("if_call_finished", call_id); }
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
void recorded_call_events::InterfaceWaitingOnNtp() { note("InterfaceWaitingOnNtp", str()); }
void recorded_call_events::drop_first_channel_contact(const str& call_id) {
  note("drop_first_channel_contact", call_id);
}
void recorded_call_events::if_talk_hold_event(const str& call_id, const str&) {
  note("if_talk_hold_event", call_id);
}
void recorded_call_events::if_desktop_message(const str& identity, const str&, const str&, const str&,
                                              const from_to_spec&, const str&) {
  note("if_desktop_message", identity);
}
void recorded_call_events::if_mwi_account(const str& to, const str&, const str&) { note("if_mwi_account", to); }

str recorded_call_events::fkey_value(int key) {
  note("fkey_value", str(key, 0));
  return key >= 0 && key < 128 ? lookups.fkey_values[key] : str();
}
str recorded_call_events::fkey_identity_text(int key) {
  note("fkey_identity_text", str(key, 0));
  return str("1");
}
str recorded_call_events::connected_channel_call_id(bool holding_too) {
  return !lookups.connected_call_id.empty() || !holding_too ? lookups.connected_call_id : lookups.holding_call_id;
}
bool recorded_call_events::take_private_transfer(const str& call_id) {
  note("take_private_transfer", call_id);
  auto it = lookups.private_transfers.find(call_id);
  if (!it.valid()) return false;
  lookups.private_transfers.erase(it);
  return true;
}
