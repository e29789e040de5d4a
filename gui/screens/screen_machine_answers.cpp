// The screens' answers to the state machine: the logon wizard's step, the
// level the volume screen adjusts, whether the Confirm screen's question
// still stands and the Idle screen keeps a lifted handset, and the work
// of a phone that turns idle.

#include "gui/screens/screens.h"
#include "gui/state/screen_stack.h"

void register_screen_answers(gui_screen_stack& stack, gui_screens& s) {
  stack.set_screen_answers({.wizard_step = [&s] { return s.wizard_step; },
                            .volume_target = [&s] { return s.volume_target; }});
}

void gui_screens::machine_answers::idle_todos_due() { screens_.when_phone_turns_idle(); }
void gui_screens::machine_answers::confirm_still_valid(bool& valid) { valid = screens_.confirm_still_valid(); }
void gui_screens::machine_answers::idle_offhook(bool& stays) {
  stays = screens_.settings_.setting_bool(sid::idle_offhook);
}
