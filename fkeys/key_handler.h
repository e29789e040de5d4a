#pragma once
// The actions of the function keys, by action word.

class KeyHandler {
 public:
  KeyHandler();
};
