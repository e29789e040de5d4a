#pragma once
// What the settings screens hand around: the choices of a choice setting
// and the named actions of the settings menu.

#include "core/str.h"

class gui_object;

// A value text of a setting with the language item that shows it.
struct setting_choice {
  str value;
  int text = 0;
};
// A labelled value of the value editor's choice mode.
using edit_choice_item = setting_choice;

// The choice list of a scalar setting; the table ends with the id one past
// the last scalar setting, no array and count 0.
struct setting_choices {
  int id = 0;
  const setting_choice* choices = nullptr;
  int count = 0;
};

// One entry of the settings menu: its name, its handler and the value text
// the handler gets. Handlers return an empty text.
using settings_handler = str (gui_object::*)(const str& value);
struct settings_action {
  str name;
  settings_handler handler = nullptr;
  str value;
};
