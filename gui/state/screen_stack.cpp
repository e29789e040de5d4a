// The screen stack: the registered screens by state number, the watchers
// of state changes, and the document over the screens.

#include "gui/state/screen_stack.h"

#include <utility>

// Both member arrays are indexed by state number, so their size must equal the first number that
// is_gui_state refuses.
static_assert(gui_screen_stack::kStates == gui_state_number(gui_state::unset));

bool gui_screen_stack::register_state(gui_state s, gui_screen_handlers screen) {
  // The check has to come before the indexing: gui_state::unset is 32 and would write one element
  // past the end of both arrays.
  if (!is_gui_state(s)) return false;
  screens_[gui_state_number(s)] = std::move(screen);
  registered_[gui_state_number(s)] = true;
  return true;
}

const gui_screen_handlers* gui_screen_stack::handlers(gui_state s) const {
  // The flag tells a state registered with no handlers from one never registered. The first yields
  // a screen that does nothing, the second null.
  if (!is_gui_state(s) || !registered_[gui_state_number(s)]) return nullptr;
  return &screens_[gui_state_number(s)];
}

void gui_screen_stack::overlay_refresh() const {
  if (overlay_.refresh) overlay_.refresh();
}

void gui_screen_stack::overlay_suspend() const {
  if (overlay_.suspend) overlay_.suspend();
}

void gui_screen_stack::overlay_display(bool full) const {
  if (overlay_.display) overlay_.display(full);
}

void gui_screen_stack::notify_left(gui_state old) const {
  for (const gui_state_watch& w : watches_)
    if (w.left) w.left(old);
}

void gui_screen_stack::notify_entering(gui_state target, gui_state old) const {
  for (const gui_state_watch& w : watches_)
    if (w.entering) w.entering(target, old);
}

void gui_screen_stack::notify_entered(gui_state target) const {
  for (const gui_state_watch& w : watches_)
    if (w.entered) w.entered(target);
}
