// Calls of the GUI's call handling that the keys and the channels make,
// whose bodies come with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

int gui_object::find_line_key(const str&, const str&) {
  PENDING("gui_object::find_line_key");
  return -1;
}
