// What the keys hand the key actions and ask of them.

#include "fkeys/fkey_definition.h"
#include "gui/fkey_actions/fkey_actions.h"

gui_fkey_actions::keys_answers::keys_answers(gui_fkey_actions& actions, gui_keys& keys)
    : actions_(actions), registration_(keys.events, *this) {}

void gui_fkey_actions::keys_answers::action_url_posted(const str& url) {
  actions_.post_action_url(WebUri(url, true, true));
}
void gui_fkey_actions::keys_answers::button_event_requested(int led_index, int identity_index, int flag) {
  actions_.send_button_event(led_index, identity_index, flag);
}
void gui_fkey_actions::keys_answers::fkey_action_requested(FkeyDefinition& definition, int event) {
  (void)actions_.run_fkey_action_as_identity(definition, event);
}
void gui_fkey_actions::keys_answers::redirect_key_lit(const str& target, int index, bool& lit) {
  lit = actions_.redirect_key_active(target, index);
}
void gui_fkey_actions::keys_answers::auto_answer_key_lit(const str& value, bool& lit) {
  lit = actions_.auto_answer_key_active(value);
}
void gui_fkey_actions::keys_answers::function_key(const str& key, bool pressed, bool& handled) {
  handled = actions_.handle_fkey(key, pressed);
}
