#pragma once
// The screen state machine's names and key classes.

#include "core/str.h"
#include "gui/state/gui_state.h"

class gui_state_machine {
 public:
  // The state's name ("Idle" ...); "unknown" for a value that is no state.
  static str state_name(gui_state state);
  static bool is_navigation_key(const str& key);
};
