#pragma once
// What the settings screens hand around: the choices of a choice setting.

#include "core/str.h"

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
