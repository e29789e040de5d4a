// The value editor's state.

#include "gui/edit/edit.h"
#include "gui/state/screen_stack.h"

void register_edit_states(gui_screen_stack& stack, gui_edit& c) {
  stack.register_state(gui_state::edit,
                       {.key = [&c](const str& key) { return c.key_on_edit(key); },
                        .user_input = [&c] { c.user_input_on_edit(); },
                        .leave = [&c] { c.leave_edit(); },
                        .enter = [&c] { c.enter_on_edit(); },
                        .display = [&c](bool full) { c.display_on_edit(full); }});
}
