/*
 * Forwards the minibrowser's events to gui_keys, except remove_cmd, which hands its result back
 * through its own argument.
 */
#include "gui/keys/keys_browser_answers.h"

#include "gui/keys/fkey_type_names.h"
#include "gui/keys/keys.h"

keys_browser_answers::keys_browser_answers(gui_keys& keys, event_list<minibrowser::browser_events>& events)
    : keys_(keys), registration_(events, *this) {}

void keys_browser_answers::execute_key(const str& key) { keys_.unhandled_key(key); }

void keys_browser_answers::set_led_by_name(int number, const str& mode, const str& colour) {
  keys_.set_led_by_name(number, mode, colour);
}

// Overwrites the caller's string, so the raiser finds the shortened definition in the variable it
// passed.
void keys_browser_answers::remove_cmd(str& definition) { definition = mb_remove_cmd(definition); }

// Effects other than agent_key are ignored.
void keys_browser_answers::run(minibrowser::effect what, const str& value) {
  if (what == minibrowser::effect::agent_key) keys_.handle_agent_key(value);
}
