#pragma once
// Each GUI state's name and handlers.

#include "gui/gui_object.h"

struct gui_state_handlers {
  gui_state state;
  const char* name;
  bool (gui_object::*key)(const str&);
  void (gui_object::*user_input)();
  void (gui_object::*leave)();
  void (gui_object::*enter)();
  void (gui_object::*display)(bool);
};

// Null for a value that is no state (gui_state::unset); missing handlers
// are null members.
const gui_state_handlers* state_handlers(gui_state state);
