// GUI callbacks of holding, call actions and transfer whose bodies belong
// to the GUI's call handling; each records its call for the SIP core's tests.

#include "core/pending.h"
#include "gui/gui_object.h"

gui_pending_lookups& gui_pending_state() {
  static gui_pending_lookups state;
  return state;
}

namespace {
void note(const char* name, const str& arg) { gui_pending_calls().push_back(str(name) + " " + arg); }
}  // namespace

void gui_object::if_call_changed(const str& call_id) {
  PENDING("gui_object::if_call_changed");
  note("if_call_changed", call_id);
}
void gui_object::if_call_finished(const str& call_id) {
  PENDING("gui_object::if_call_finished");
  note("if_call_finished", call_id);
}
void gui_object::if_hold_reject(const str& call_id, int code) {
  PENDING("gui_object::if_hold_reject");
  note("if_hold_reject", call_id + " " + str(code, 0));
}
void gui_object::InterfaceRetrieveRejected(const str& call_id, int code) {
  PENDING("gui_object::InterfaceRetrieveRejected");
  note("InterfaceRetrieveRejected", call_id + " " + str(code, 0));
}
void gui_object::if_transfer_done(const str& call_id, int flag) {
  PENDING("gui_object::if_transfer_done");
  note("if_transfer_done", call_id + " " + str(flag, 0));
}
void gui_object::if_refer(const str& call_id, const str&, const str&, const str& target) {
  PENDING("gui_object::if_refer");
  note("if_refer", call_id + " " + target);
}
void gui_object::if_set_channel_text(const str& call_id, const str& text) {
  PENDING("gui_object::if_set_channel_text");
  note("if_set_channel_text", call_id + " " + text);
}
void gui_object::InterfaceWaitingOnNtp() {
  PENDING("gui_object::InterfaceWaitingOnNtp");
  note("InterfaceWaitingOnNtp", str());
}
str gui_object::fkey_value(int key) {
  PENDING("gui_object::fkey_value");
  note("fkey_value", str(key, 0));
  return key >= 0 && key < 128 ? gui_pending_state().fkey_values[key] : str();
}
str gui_object::fkey_identity_text(int key) {
  PENDING("gui_object::fkey_identity_text");
  note("fkey_identity_text", str(key, 0));
  return str("1");
}
str gui_object::connected_channel_call_id(bool holding_too) {
  PENDING("gui_object::find_channel");
  const gui_pending_lookups& s = gui_pending_state();
  return !s.connected_call_id.empty() || !holding_too ? s.connected_call_id : s.holding_call_id;
}
bool gui_object::take_private_transfer(const str& call_id) {
  PENDING("gui_object::take_private_transfer");
  note("take_private_transfer", call_id);
  list<str>& marks = gui_pending_state().private_transfers;
  auto it = marks.find(call_id);
  if (!it.valid()) return false;
  marks.erase(it);
  return true;
}
