// The screens' answers to the state machine: the logon wizard's step and
// the level the volume screen adjusts.

#include "gui/screens/screens.h"
#include "gui/state/screen_stack.h"

void register_screen_answers(gui_screen_stack& stack, gui_screens& s) {
  stack.set_screen_answers({.wizard_step = [&s] { return s.wizard_step; },
                            .volume_target = [&s] { return s.volume_target; }});
}
