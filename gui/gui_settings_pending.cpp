// Services the settings menu calls whose bodies come with other parts of
// the GUI: the keyboard-lock PIN entry and the redirect key action.

#include "core/pending.h"
#include "gui/gui_object.h"

// The rows of the country tone schemes come with the tone schemes.
int gui_object::wizard_country_items(const str&, list<str>&, list<str>&) {
  PENDING("gui_object::wizard_country_items");
  return -1;
}
str gui_object::wizard_country_key(int) {
  PENDING("gui_object::wizard_country_key");
  return str();
}
