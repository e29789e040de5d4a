// The XML idle screen: a screen description fetched per identity that
// replaces the normal idle screen while that identity is the active line.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::show_idle_xml_screen() {
  PENDING("gui_object::show_idle_xml_screen");
  return false;
}
