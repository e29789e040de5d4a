// The display around state changes: a new screen starts on the first
// soft-key page and brings the light back, except idle entered again from
// idle; no screen is drawn while the display is disabled.

#include "gui/display/display.h"
#include "gui/state/screen_stack.h"

void register_display_states(gui_screen_stack& stack, gui_display& display) {
  stack.watch_states({.left = [&display](gui_state) { display.softkey_page = 0; },
                      .entering =
                          [&display](gui_state target, gui_state old) {
                            if (!(target == old && target == gui_state::idle)) display.restore_display_light();
                          }});
  stack.set_display_disabled([&display] { return display.display_disabled(); });
}
