// GUI side of the registration reports and the early-media callbacks.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::If_Registration(const str&, const str&, const str&, const str&,
                                 const str&) {
  PENDING("gui_object::If_Registration");
}
void gui_object::If_logoff(int, int) {
  PENDING("gui_object::If_logoff");
}
int gui_object::if_bossadmin_key(int, const str&) {
  PENDING("gui_object::if_bossadmin_key");
  return -1;
}
void gui_object::IfOcsBossAdminState(int, int) { PENDING("gui_object::IfOcsBossAdminState"); }
void gui_object::reset_identity_states(bool) {
  PENDING("gui_object::reset_identity_states");
}
bool gui_object::has_channel(const str&) {
  PENDING("gui_object::has_channel");
  return false;
}
bool gui_object::is_shared_line(int) {
  PENDING("gui_object::is_shared_line");
  return false;
}
str gui_object::make_dial_uri(const str& text, int) {
  PENDING("gui_object::make_dial_uri");
  return text;
}
void gui_object::if_early_media(const str&) {
  PENDING("gui_object::if_early_media");
}
void gui_object::ring_or_early_media(const str&, const str&) {
  PENDING("gui_object::ring_or_early_media");
}
void gui_object::InterfaceCallProgress(const str&, bool) {
  PENDING("gui_object::InterfaceCallProgress");
}
void gui_object::if_hold(const str&) {
  PENDING("gui_object::if_hold");
}
