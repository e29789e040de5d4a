// The number entry's state.

#include "gui/dialing/dialing.h"
#include "gui/state/screen_stack.h"

// The callbacks hold the dialling by reference, so it must outlive their use by the stack. Only
// the key callback reports a result; the display callback ignores its flag.
void register_dialing_states(gui_screen_stack& stack, gui_dialing& c) {
  stack.register_state(gui_state::edit_number,
                       {.key = [&c](const str& key) { return c.key_on_edit_number(key); },
                        .user_input = [&c] { c.user_input_on_edit_number(); },
                        .leave = [&c] { c.leave_edit_number(); },
                        .enter = [&c] { c.enter_on_edit_number(); },
                        .display = [&c](bool) { c.display_on_edit_number(); }});
}
