// The identity selection screen's lists, an identity's idle text and the
// display-light mode name.

#include "gui/identities/identities.h"
#include "settings/language.h"

namespace {

const char kActivePhone[] = "\xe2\x98\x8e";   // U+260E
const char kOtherPhone[] = "\xe2\x98\x8f";    // U+260F
const char kDndSign[] = "\xe0\xa1\x90";       // U+0850, the font's do-not-disturb sign
const char kEmptyBox[] = "\xe2\x98\x90";      // U+2610
const char kCrossedBox[] = "\xe2\x98\x92";    // U+2612
constexpr int kLanguageUnconfigured = 1251;

}  // namespace

str gui_identities::display_light_mode_name(int mode) {
  static const char* const kNames[5] = {"temporarily_on", "blinking", "constant_on", "constant_off", "invalid"};
  return kNames[mode >= 0 && mode < 4 ? mode : 4];
}

str gui_identities::identity_display_text(int n) {
  if (n < 1 || n > kIdentities) return str();
  if (identities[n - 1].registration_state == reg_state::configured) return get_text(kLanguageUnconfigured);
  str text = settings_.setting(aid::user_idle_text, n);
  if (!text.empty()) return text;
  text = settings_.setting(aid::user_realname, n);
  if (!text.empty()) return text;
  str user = settings_.setting(aid::user_name, n);
  str host = settings_.setting(aid::user_host, n);
  if (host.empty()) return user;
  return user.empty() ? host : user + "@" + host;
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
    if (reg == reg_state::registered) {
      bool dnd = false;
      events.raise(&identities_events::dnd_allowed, n, dnd);
      icon = dnd ? kDndSign : (i == active ? kActivePhone : kOtherPhone);
    } else if (reg == reg_state::registering || reg == reg_state::empty || reg == reg_state::configured) {
      icon = kEmptyBox;
    } else {
      icon = kCrossedBox;
    }
    icons.push_back(icon);
    texts.push_back(identity_display_text(n));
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
