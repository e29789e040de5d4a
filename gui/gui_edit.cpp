// The GUI's text entry and value editor: its event and question answered
// by the GUI.

#include "gui/gui_edit.h"

#include "gui/gui.h"

// ---- The event and the question -------------------------------------------

// A PIN entry left any other way than by its own end (cancelled, timed
// out) ends the code entry the call was told of.
void gui_edit_reactions::pin_editor_left() {
  gui_.keys_component().pin_return_state = gui_state::unset;
  if (gui_.keys_component().pin_editor_open != 0) gui_.call_features_component().cmc_for_active_call(true);
  gui_.keys_component().pin_editor_open = 0;
}
void gui_edit_reactions::inactivity_timer(timeout*& timer) { timer = &gui_.inactivity_timer; }
