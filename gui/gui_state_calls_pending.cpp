// Handlers of the call states whose bodies come with the call handling,
// and what ending a call asks of it.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::key_on_calling(const str&) {
  PENDING("gui_object::key_on_calling");
  return false;
}
void gui_object::user_input_on_calling() { PENDING("gui_object::user_input_on_calling"); }
void gui_object::leave_calling() { PENDING("gui_object::leave_calling"); }
void gui_object::enter_on_calling() { PENDING("gui_object::enter_on_calling"); }
void gui_object::display_on_calling(bool) { PENDING("gui_object::display_on_calling"); }
bool gui_object::key_on_ringing(const str&) {
  PENDING("gui_object::key_on_ringing");
  return false;
}
void gui_object::user_input_on_ringing() { PENDING("gui_object::user_input_on_ringing"); }
void gui_object::leave_ringing() { PENDING("gui_object::leave_ringing"); }
void gui_object::enter_on_ringing() { PENDING("gui_object::enter_on_ringing"); }
void gui_object::display_on_ringing(bool) { PENDING("gui_object::display_on_ringing"); }
bool gui_object::key_on_connected(const str&) {
  PENDING("gui_object::key_on_connected");
  return false;
}
void gui_object::user_input_on_connected() { PENDING("gui_object::user_input_on_connected"); }
void gui_object::leave_connected() { PENDING("gui_object::leave_connected"); }
void gui_object::enter_on_connected() { PENDING("gui_object::enter_on_connected"); }
void gui_object::display_on_connected(bool) { PENDING("gui_object::display_on_connected"); }
bool gui_object::key_on_holding(const str&) {
  PENDING("gui_object::key_on_holding");
  return false;
}
void gui_object::user_input_on_holding() { PENDING("gui_object::user_input_on_holding"); }
void gui_object::leave_holding() { PENDING("gui_object::leave_holding"); }
void gui_object::enter_on_holding() { PENDING("gui_object::enter_on_holding"); }
void gui_object::display_on_holding(bool) { PENDING("gui_object::display_on_holding"); }

bool gui_object::deny_call(const str&, const str&, const str&, int, bool) {
  PENDING("gui_object::deny_call");
  return true;
}
void gui_object::recall_connection() { PENDING("gui_object::recall_connection"); }
