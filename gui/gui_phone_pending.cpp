// Calls of the GUI's call handling that the keys and the channels make,
// whose bodies come with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::toggle_dnd(int) { PENDING("gui_object::toggle_dnd"); }
void gui_object::update_redirection_state() { PENDING("gui_object::update_redirection_state"); }
void gui_object::update_dnd_state() { PENDING("gui_object::update_dnd_state"); }
int gui_object::find_line_key(const str&, const str&) {
  PENDING("gui_object::find_line_key");
  return -1;
}
bool gui_object::redirect_always_active(int) {
  PENDING("gui_object::redirect_always_active");
  return false;
}
