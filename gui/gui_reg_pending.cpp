// GUI side of the registration reports and the early-media callbacks.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::If_Registration(const str& kind, const str& state_word, const str& identity, const str& address,
                                 const str& status_text) {
  PENDING("gui_object::If_Registration");
  on_registration_state(kind, state_word, identity, address, status_text);
}
void gui_object::If_logoff(int, int) {
  PENDING("gui_object::If_logoff");
}
int gui_object::if_bossadmin_key(int, const str&) {
  PENDING("gui_object::if_bossadmin_key");
  return -1;
}
void gui_object::IfOcsBossAdminState(int, int) { PENDING("gui_object::IfOcsBossAdminState"); }
bool gui_object::has_channel(const str&) {
  PENDING("gui_object::has_channel");
  return false;
}
void gui_object::InterfaceCallProgress(const str&, bool) {
  PENDING("gui_object::InterfaceCallProgress");
}
