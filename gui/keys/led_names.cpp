// The LED mode and colour names and the LEDs of the phone-state codes.

#include "gui/keys/led_names.h"

namespace {

const char* const kLedModes[6] = {"Off", "On", "Blink", "BlinkFast", "BlinkSlow", "MaxFrequency"};
const char* const kLedColors[6] = {"Red", "Green", "Orange", "RedGreen", "GreenOrange", "MaxColors"};

// The place of `name` among the first five names; 5 when it is not there.
int led_name_index(const char* const (&names)[6], const str& name) {
  int v = 0;
  while (v < 5 && !(name == names[v])) ++v;
  return v;
}

}  // namespace

str led_mode_text(int mode) { return mode >= 0 && mode <= 5 ? str(kLedModes[mode]) : str(); }
str led_color_text(int colour) { return colour >= 0 && colour <= 5 ? str(kLedColors[colour]) : str(); }
int led_mode_from_name(const str& name) { return led_name_index(kLedModes, name); }
int led_color_from_name(const str& name) { return led_name_index(kLedColors, name); }

int led_mode_for_state(int code) {
  static const int kModes[5] = {led_on, led_off, led_blink_slow, led_blink, led_blink_fast};
  return code >= 0 && code < 5 ? kModes[code] : led_max_mode;
}

int led_color_for_state(int code, int colour) {
  static const int kColours[5] = {-1, led_orange, led_green, led_orange, led_red};
  if (code == 0) return colour;
  return code > 0 && code < 5 ? kColours[code] : led_max_color;
}
