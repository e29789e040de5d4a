#pragma once
// What the GUI core keeps of the minibrowser: an open document's context
// and the variables of its templates. The minibrowser gives them their
// full content; the core reads only the fields below.

#include "core/str.h"
#include "gui/gui_state.h"

// A `$`-function of the minibrowser's templates.
using mb_function = str (*)(const str& arguments);

struct mb_var {
  str name;
  str kind;
  mb_function handler = nullptr;
  str value;
};

// One open document. It owns the screen while active and belonging to the
// current GUI state or to the state None.
struct mb_context {
  int active = 0;
  gui_state state = gui_state::none;
  int key_busy = 0;
  // Keys the document does not use go on to the GUI when pass_on is set;
  // a key the document hands back waits in pass_on_key.
  int pass_on = 0;
  str pass_on_key;
};
