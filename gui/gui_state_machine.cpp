// The GUI's state machine: its events answered by the GUI, and the
// components' screens registered on the screen stack.

#include "gui/gui_state_machine.h"

#include "csta/event_monitor.h"
#include "gui/gui.h"
#include "settings/settings.h"

// The watchers run in this order: the selection list's, the display's,
// then the calls' (the audio follows the new state). The minibrowser registers its own when it is first built
// (mb_component).
void gui_object::register_states() {
  register_selection_states(screen_stack_, selection_list);
  register_display_states(screen_stack_, display_);
  register_key_states(screen_stack_, keys_);
  register_screen_states(screen_stack_, screens_);
  register_screen_answers(screen_stack_, screens_);
  register_phonebook_states(screen_stack_, phonebook_);
  register_edit_states(screen_stack_, edit_);
  register_edit_answers(screen_stack_, edit_, links_.settings);
  register_dialing_states(screen_stack_, dialing_);
  register_call_states(screen_stack_, calls_);
  register_feature_states(screen_stack_, features_);
}

void gui_state_machine_reactions::state_step(gui_state s, const char* method) { gui_.send_state_step(s, method); }

// ---- The forwards on gui_object ----------------------------------------------

void gui_object::send_state_step(gui_state s, const char* method) { links_.host.send_state(s, method); }
