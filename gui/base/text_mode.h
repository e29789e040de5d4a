#pragma once
// The text entry's input mode: what a digit key types. The numbers are the
// ones documents ("$edit_mode"), the settings screens' action values and
// the key actions give a mode by.

enum class text_mode : int {
  digits = 0,  // "123": the digit itself
  lower = 1,   // "abc": multi-tap lower-case letters
  upper = 2,   // "ABC": multi-tap upper-case letters
};

constexpr int text_mode_number(text_mode mode) { return static_cast<int>(mode); }

// 1 "abc", 2 "ABC", any other number "123".
constexpr text_mode text_mode_of_number(int number) {
  return number == 1 ? text_mode::lower : number == 2 ? text_mode::upper : text_mode::digits;
}
