// The selection list around state changes: its timers stop with the old
// screen, and its ticker starts afresh on the new one.

#include "gui/base/selection_list.h"
#include "gui/state/screen_stack.h"

void register_selection_states(gui_screen_stack& stack, SelectionListCtx& list) {
  stack.watch_states({.left = [&list](gui_state) { list.stop_timers(); },
                      .entered = [&list](gui_state) { list.reset_ticker(); }});
}
