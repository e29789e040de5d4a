// GUI side of the registration reports; each records its call in
// gui_pending_calls() so that the registrar's tests can see it.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::If_Registration(const str& kind, const str& state, const str& identity, const str&,
                                 const str& status_text) {
  PENDING("gui_object::If_Registration");
  gui_pending_calls().push_back(str("If_Registration ") + kind + " " + state + " " + identity + " " + status_text);
}
void gui_object::If_logoff(int identity, int) {
  PENDING("gui_object::If_logoff");
  gui_pending_calls().push_back(str("If_logoff ") + str(identity, 0));
}
int gui_object::if_bossadmin_key(int, const str&) {
  PENDING("gui_object::if_bossadmin_key");
  return -1;
}
void gui_object::IfOcsBossAdminState(int, int) { PENDING("gui_object::IfOcsBossAdminState"); }
void gui_object::reset_identity_states(bool) {
  PENDING("gui_object::reset_identity_states");
  gui_pending_calls().push_back(str("reset_identity_states"));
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
void gui_object::if_early_media(const str& call_id) {
  PENDING("gui_object::if_early_media");
  gui_pending_calls().push_back(str("if_early_media ") + call_id);
}
void gui_object::ring_or_early_media(const str& call_id, const str&) {
  PENDING("gui_object::ring_or_early_media");
  gui_pending_calls().push_back(str("ring_or_early_media ") + call_id);
}
void gui_object::InterfaceCallProgress(const str& id, bool flag) {
  PENDING("gui_object::InterfaceCallProgress");
  gui_pending_calls().push_back(str("InterfaceCallProgress ") + id + (flag ? " 1" : " 0"));
}
void gui_object::if_hold(const str& call_id) {
  PENDING("gui_object::if_hold");
  gui_pending_calls().push_back(str("if_hold ") + call_id);
}
