// Callbacks of in-dialog MESSAGE and NOTIFY requests whose bodies belong to the GUI;
// each records its call so that the SIP core's tests can see it.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::if_desktop_message(const str& identity, const str&, const str&, const str&, const from_to_spec&,
                                    const str&) {
  PENDING("gui_object::if_desktop_message");
  gui_pending_calls().push_back(str("if_desktop_message ") + identity);
}
void gui_object::if_mwi_account(const str& to, const str&, const str&) {
  PENDING("gui_object::if_mwi_account");
  gui_pending_calls().push_back(str("if_mwi_account ") + to);
}
void gui_object::if_talk_hold_event(const str& call_id, const str&) {
  PENDING("gui_object::if_talk_hold_event");
  gui_pending_calls().push_back(str("if_talk_hold_event ") + call_id);
}
