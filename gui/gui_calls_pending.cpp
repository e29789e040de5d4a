// Call handling callbacks whose bodies belong to the GUI's call handling;
// each records its call so that the SIP core's tests can see it.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "phone/phone.h"

list<str>& gui_pending_calls() {
  static list<str> calls;
  return calls;
}

namespace {
void note(const char* name, const str& arg) { gui_pending_calls().push_back(str(name) + " " + arg); }
}  // namespace

void gui_object::if_ring(const str& call_id, int, const str&, const str&, const str&, const str&, const str&, int,
                         const str&, const str&, int, int, const list<str>&, const str&, const str&) {
  PENDING("gui_object::if_ring");
  note("if_ring", call_id);
  // The phone's GUI, idle with a free line, rings every offered call: the
  // stack sends the ringing answer. A GUI object of its own (as the stack's
  // tests use) only records the call.
  if (the_phone != nullptr && this == &the_phone->gui) the_phone->sip.change_call_id(call_id, call_id, true);
}
void gui_object::if_ring_ice_ok(const str& call_id) {
  PENDING("gui_object::if_ring_ice_ok");
  note("if_ring_ice_ok", call_id);
}
void gui_object::if_ringing(const str& call_id, const str&, const str&, int) {
  PENDING("gui_object::if_ringing");
  note("if_ringing", call_id);
}
void gui_object::if_connected(const str& call_id, int, int) {
  PENDING("gui_object::if_connected");
  note("if_connected", call_id);
}
void gui_object::if_talkagain(const str& call_id, int) {
  PENDING("gui_object::if_talkagain");
  note("if_talkagain", call_id);
}
void gui_object::if_state(const str& call_id, const str&) {
  PENDING("gui_object::if_state");
  note("if_state", call_id);
}
void gui_object::if_remote_party(const str& call_id, const str&, const str&, const str&, int, int, int, int) {
  PENDING("gui_object::if_remote_party");
  note("if_remote_party", call_id);
}
void gui_object::if_alert_info(const str& alert_uri, const str&) {
  PENDING("gui_object::if_alert_info");
  note("if_alert_info", alert_uri);
}
void gui_object::if_incoming_call_info(const str& call_id, const str&, const str&, const str&) {
  PENDING("gui_object::if_incoming_call_info");
  note("if_incoming_call_info", call_id);
}
void gui_object::if_challenge(const str& identity, const str&, const str&) {
  PENDING("gui_object::if_challenge");
  note("if_challenge", identity);
}
void gui_object::reset_channel_text(const str& call_id) {
  PENDING("gui_object::reset_channel_text");
  note("reset_channel_text", call_id);
}
void gui_object::SipReportsEndOfIncomingCall(const str& call_id, const str&, const str&, const str&, int) {
  PENDING("gui_object::SipReportsEndOfIncomingCall");
  note("SipReportsEndOfIncomingCall", call_id);
}
void gui_object::set_fkey_dialog_state(const str& uri, const str&) {
  PENDING("gui_object::set_fkey_dialog_state");
  note("set_fkey_dialog_state", uri);
}
void gui_object::if_busy(const str& call_id, const str&, const str&) {
  PENDING("gui_object::if_busy");
  note("if_busy", call_id);
}
void gui_object::if_unreach(const str& call_id, const str&, const str&) {
  PENDING("gui_object::if_unreach");
  note("if_unreach", call_id);
}
void gui_object::if_call_failed(const str& call_id, const str&) {
  PENDING("gui_object::if_call_failed");
  note("if_call_failed", call_id);
}
