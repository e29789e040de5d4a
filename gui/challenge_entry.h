#pragma once
// One queued text-entry prompt (user name or password) of the GUI.

#include "core/str.h"

struct challenge_entry {
  int mode = 0;  // 4 user-name prompt, 11 password prompt
  int flag = 0;  // 1 credentials request, 0 login request
  str target;    // "callback" or "chain"
  int identity = 0;
  str title;
  str initial;
  int (*callback)(const str& value, const str& tag, int arg) = nullptr;
  str tag;
  int input_mode = 0;    // the text-entry mode the step starts in
  int return_state = 0;  // the GUI state the step returns to
};
