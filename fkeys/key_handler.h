#pragma once
// The actions of the function keys, by action word.

#include "core/str.h"

class KeyHandler {
 public:
  KeyHandler();
  // Runs the action of a key-action word ("F_MISSED_LIST" ...).
  void RunAction(const str& action);
};
