#pragma once
// The names of the key LED modes and colours as the status pages and the
// minibrowser give them, and the LED of a phone-state code.

#include "core/str.h"

// Key LED modes and colours with their names; 5 stands for an unknown
// name or code.
enum led_mode : int { led_off = 0, led_on = 1, led_blink = 2, led_blink_fast = 3, led_blink_slow = 4, led_max_mode = 5 };
enum led_color : int {
  led_red = 0,
  led_green = 1,
  led_orange = 2,
  led_red_green = 3,
  led_green_orange = 4,
  led_max_color = 5
};
str led_mode_text(int mode);
str led_color_text(int colour);
int led_mode_from_name(const str& name);
int led_color_from_name(const str& name);
// The LED of a key for a phone-state code (0 on in the key's own colour,
// 1 off, 2 slow green, 3 orange blink, 4 fast red).
int led_mode_for_state(int code);
int led_color_for_state(int code, int colour);
