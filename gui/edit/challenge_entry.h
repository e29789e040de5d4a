#pragma once
// One queued text-entry prompt (user name or password) of the GUI.

#include "core/str.h"
#include "gui/base/text_mode.h"
#include "gui/state/gui_state.h"

struct challenge_entry {
  int mode = 0;  // 4 user-name prompt, 11 password prompt
  int flag = 0;  // 1 credentials request, 0 login request
  str target;    // "callback" or "chain"
  int identity = 0;
  str title;
  str initial;
  int (*callback)(const str& value, const str& tag, int arg) = nullptr;
  str tag;
  text_mode input_mode = text_mode::digits;  // the text-entry mode the step starts in
  gui_state return_state = gui_state::menu;  // the GUI state the step returns to
};
