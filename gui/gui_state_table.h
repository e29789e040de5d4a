#pragma once
// The handlers of each GUI state, by state number.

#include "gui/gui_object.h"

struct gui_state_handlers {
  bool (gui_object::*key)(const str&);
  void (gui_object::*user_input)();
  void (gui_object::*leave)();
  void (gui_object::*enter)();
  void (gui_object::*display)(bool);
};

// Null for a number outside 0..31; missing handlers are null members.
const gui_state_handlers* state_handlers(int state);
