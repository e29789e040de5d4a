// Call handling callbacks of the SIP stack whose bodies belong to the
// GUI's call handling.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "phone/phone.h"

void gui_object::if_ring(const str& call_id, int, const str&, const str&, const str&, const str&, const str&, int,
                         const str&, const str&, int, int, const list<str>&, const str&, const str&) {
  PENDING("gui_object::if_ring");
  // The phone's GUI, idle with a free line, rings every offered call: the
  // stack sends the ringing answer. A GUI object outside the phone does
  // nothing.
  if (the_phone != nullptr && this == &the_phone->gui) the_phone->sip.change_call_id(call_id, call_id, true);
}
void gui_object::if_ring_ice_ok(const str&) {
  PENDING("gui_object::if_ring_ice_ok");
}
void gui_object::if_ringing(const str&, const str&, const str&, int) {
  PENDING("gui_object::if_ringing");
}
void gui_object::if_connected(const str&, int, int) {
  PENDING("gui_object::if_connected");
}
void gui_object::if_talkagain(const str&, int) {
  PENDING("gui_object::if_talkagain");
}
void gui_object::if_state(const str&, const str&) {
  PENDING("gui_object::if_state");
}
void gui_object::if_remote_party(const str&, const str&, const str&, const str&, int, int, int, int) {
  PENDING("gui_object::if_remote_party");
}
void gui_object::if_alert_info(const str&, const str&) {
  PENDING("gui_object::if_alert_info");
}
void gui_object::if_incoming_call_info(const str&, const str&, const str&, const str&) {
  PENDING("gui_object::if_incoming_call_info");
}
void gui_object::if_challenge(const str&, const str&, const str&) {
  PENDING("gui_object::if_challenge");
}
void gui_object::reset_channel_text(const str&) {
  PENDING("gui_object::reset_channel_text");
}
void gui_object::SipReportsEndOfIncomingCall(const str&, const str&, const str&, const str&, int) {
  PENDING("gui_object::SipReportsEndOfIncomingCall");
}
void gui_object::set_fkey_dialog_state(const str&, const str&) {
  PENDING("gui_object::set_fkey_dialog_state");
}
void gui_object::if_busy(const str&, const str&, const str&) {
  PENDING("gui_object::if_busy");
}
void gui_object::if_unreach(const str&, const str&, const str&) {
  PENDING("gui_object::if_unreach");
}
void gui_object::if_call_failed(const str&, const str&) {
  PENDING("gui_object::if_call_failed");
}
