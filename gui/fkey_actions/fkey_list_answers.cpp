// The key actions' answer to the selection list: the refresh key's timer,
// whose passes the list's by-second redraw joins.

#include "gui/fkey_actions/fkey_actions.h"

gui_fkey_actions::list_answers::list_answers(gui_fkey_actions& actions, SelectionListCtx& list)
    : actions_(actions), registration_(list.events, *this) {}

void gui_fkey_actions::list_answers::redraw_anchor(const timeout*& anchor) {
  const TimerManager::ManagerTimer* refresh = actions_.services_.timers.Find(actions_.refresh_timer_name());
  anchor = refresh != nullptr ? &refresh->timer : nullptr;
}
