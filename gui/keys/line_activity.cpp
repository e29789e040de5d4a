// The screen state that line activity asks for: the monitored-calls list
// while it has entries, else the idle screen.

#include "gui/keys/keys.h"
#include "settings/language.h"

gui_state gui_keys::line_key_led_state(bool& changed) {
  changed = false;
  if (settings_.text_by_key(str("language_name")).empty()) return gui_state::idle;
  list<str> items, values;
  if (setting_bool(sid::goto_monitor_state_on_line_activity)) {
    events.raise(&keys_events::dialog_list, items, values);
    const int entries = items.size();
    if (entries != line_activity_entries || (entries != 0 && leds_initialised == 0)) {
      changed = true;
      line_activity_entries = entries;
    }
  }
  return items.empty() ? gui_state::idle : gui_state::dialog;
}
