// The key actions' answers to the text entry: whether a key is a function
// key, what its action does with a press, and its type.

#include "gui/edit/edit.h"
#include "gui/fkey_actions/fkey_actions.h"

gui_fkey_actions::edit_answers::edit_answers(gui_fkey_actions& actions, gui_edit& edit)
    : actions_(actions), registration_(edit.events, *this) {}

void gui_fkey_actions::edit_answers::is_function_key(const str& key, bool& is_one) {
  is_one = actions_.is_function_key(key);
}
void gui_fkey_actions::edit_answers::function_key_pressed(const str& key, bool& used) {
  used = actions_.handle_fkey(key, true);
}
void gui_fkey_actions::edit_answers::fkey_type(int key, str& type) { type = actions_.fkey_type(key); }
