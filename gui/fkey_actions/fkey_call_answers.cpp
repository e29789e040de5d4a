// What the calls ask of the key definitions.

#include "gui/fkey_actions/fkey_actions.h"

// The LEDs are refreshed at once, on a one-shot of the refresh timer.
void gui_fkey_actions::calls_answers::line_key_call_allocated() {
  actions_.services_.timers.Start("led_controller", 0, gui_fkey_actions::led_controller_timer, 0, &actions_, nullptr,
                                  true);
}
void gui_fkey_actions::calls_answers::fkey_type(int key, str& type) { type = actions_.fkey_type(key); }
void gui_fkey_actions::calls_answers::is_function_key(const str& key, bool& is_fkey) {
  is_fkey = actions_.is_function_key(key);
}
void gui_fkey_actions::calls_answers::fixed_key_is_configured(const str& key, bool& configured) {
  configured = actions_.fixed_key_is_configured(key);
}
void gui_fkey_actions::calls_answers::fixed_key_definition(const str& key, str& type, str& value) {
  actions_.fixed_key_definition(key, type, value);
}
void gui_fkey_actions::calls_answers::function_key_pressed(const str& key, bool& handled) {
  handled = actions_.handle_fkey(key, true);
}
