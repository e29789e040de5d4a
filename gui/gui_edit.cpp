// The GUI's text entry and value editor: the host gui_edit works through.

#include "gui/gui_edit.h"

#include "gui/gui_object.h"

// ---- The host ----------------------------------------------------------------

str gui_edit_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
str gui_edit_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }

edit_key_pair gui_edit_adapter::last_keys() {
  return {gui_.last_key.key,      gui_.last_key.pressed,      gui_.last_key.event,
          gui_.previous_key.key, gui_.previous_key.pressed, gui_.previous_key.event};
}

void gui_edit_adapter::back_key() { gui_.OnKeyWithoutKeyTracking("F_BACK", true, false); }
gui_state gui_edit_adapter::state() { return gui_.state; }
bool gui_edit_adapter::is_idle_state() { return gui_.is_idle_state(); }
int gui_edit_adapter::current_identity_number() { return gui_.current_identity_number(); }
list<str> gui_edit_adapter::number_rules(int identity) { return gui_.identities[identity - 1].number_rules; }

str gui_edit_adapter::evaluate_dialplan(const str& number, bool& send_now, str& identity) {
  return gui_.evaluate_dialplan(number, send_now, identity);
}

str gui_edit_adapter::guess_number(const str& typed, bool guessing) {
  return gui_.determine_guess_number(typed, guessing);
}

bool gui_edit_adapter::guessing() { return gui_.guess_active != 0; }
str gui_edit_adapter::dial_text() { return gui_.dial_text; }
void gui_edit_adapter::set_dial_text(const str& text) { gui_.dial_text = text; }
