// Emptying the dial plan. The language files' names are read by
// gui_screens (gui/screens/language_file.cpp).

#include "gui/gui_object.h"

void gui_object::clear_dialplan() {
  for (dialplan_template& d : dialplan) {
    d.match.clear();
    d.timeout.clear();
    d.scheme.clear();
    d.user.clear();
    d.rewrite.clear();
  }
}
