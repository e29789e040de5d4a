// GUI side of the registration reports and the early-media callbacks.

#include "core/pending.h"
#include "gui/gui_object.h"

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
