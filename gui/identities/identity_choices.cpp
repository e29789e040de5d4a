// The identity selection screen's lists and the display-light mode name.

#include "gui/identities/identities.h"

namespace {

const char kActivePhone[] = "\xe2\x98\x8e";   // U+260E
const char kOtherPhone[] = "\xe2\x98\x8f";    // U+260F
const char kDndSign[] = "\xe0\xa1\x90";       // U+0850, the font's do-not-disturb sign
const char kEmptyBox[] = "\xe2\x98\x90";      // U+2610
const char kCrossedBox[] = "\xe2\x98\x92";    // U+2612

}  // namespace

str gui_identities::display_light_mode_name(int mode) {
  static const char* const kNames[5] = {"temporarily_on", "blinking", "constant_on", "constant_off", "invalid"};
  return kNames[mode >= 0 && mode < 4 ? mode : 4];
}

int gui_identities::identity_choices(list<str>& texts, list<str>& numbers, list<str>& icons) {
  int active = settings_.setting(sid::active_line).to_int(0) - 1;
  texts.clear();
  numbers.clear();
  icons.clear();
  int active_pos = -1, registered_pos = -1, first_pos = -1;
  int registered_n = 0, first_n = 0;
  int pos = 0;
  for (int i = 0; i < kIdentities; ++i) {
    int n = i + 1;
    if (!identity_is_selectable(n)) continue;
    const reg_state reg = identities[i].registration_state;
    str icon;
    if (reg == reg_state::registered) icon = host_.dnd_allowed(n) ? kDndSign : (i == active ? kActivePhone : kOtherPhone);
    else if (reg == reg_state::registering || reg == reg_state::empty || reg == reg_state::configured) icon = kEmptyBox;
    else icon = kCrossedBox;
    icons.push_back(icon);
    texts.push_back(host_.identity_display_text(n));
    numbers.push_back(str(n, 0));
    if (i == active) active_pos = pos;
    if (reg == reg_state::registered && registered_pos < 0) {
      registered_pos = pos;
      registered_n = n;
    }
    if (first_pos < 0) {
      first_pos = pos;
      first_n = n;
    }
    ++pos;
  }
  if (active_pos >= 0) return active_pos;
  int chosen_pos = registered_pos >= 0 ? registered_pos : first_pos;
  int chosen_n = registered_pos >= 0 ? registered_n : first_n;
  if (chosen_pos < 0) return -1;
  if (settings_.has_store()) settings_.store_value(sid::active_line, str(chosen_n, 0));
  return chosen_pos;
}
