// What a press of a soft key F1..F4 stands for: the idle screen's fixed
// soft key, else the action of the soft key shown there.

#include "gui/display/display.h"
#include "gui/state/state_machine.h"

str gui_display::softkey_key_name(const str& key) {
  if (key.length() != 2 || !key.starts_with("F") || key[1] < '1' || key[1] > '4') return key;
  int n = key[1] - '0';
  static const sid::setting_name kIdleKeys[4] = {sid::dkey_fkey1, sid::dkey_fkey2, sid::dkey_fkey3, sid::dkey_fkey4};
  if (machine_.is_idle_state() && !settings_.setting(kIdleKeys[n - 1]).empty() &&
      !ask(&display_events::minibrowser_owns_screen))
    return str("DKEY_F") + str(n, 0);
  str action = softkey_label(shown_softkeys[n - 1]);
  return action.empty() || action == "F_NONE2" ? key : action;
}
