// The list widget's owner on gui_object.

#include "gui/gui_selection_list.h"

#include "gui/gui_object.h"

gui_object* gui_selection_list_adapter::gui_of(const SelectionListCtx& list) {
  // The cast gives null both for a list with no owner and for one whose owner is of another type,
  // so callers must check the result.
  gui_selection_list_adapter* owner = dynamic_cast<gui_selection_list_adapter*>(list.gui);
  return owner != nullptr ? &owner->gui_ : nullptr;
}

Canvas& gui_selection_list_adapter::list_canvas() { return gui_.canvas; }
canvas_owner& gui_selection_list_adapter::list_canvas_owner() { return gui_; }
// This and ticker_step call static members of gui_object, so neither needs gui_.
str gui_selection_list_adapter::fit_text_head(const str& text, int width, int font) {
  return gui_object::fit_text_head(text, width, font);
}
str gui_selection_list_adapter::ticker_step(const str& text) { return gui_object::ticker_step(text); }
str gui_selection_list_adapter::status_line_text() { return gui_.status_line_text(); }
bool gui_selection_list_adapter::has_softkeys() { return gui_.has_softkeys(); }

// True if any of the four shown soft keys blinks or is marked for redraw.
bool gui_selection_list_adapter::softkeys_blinking() {
  bool blinking = false;
  for (int k = 0; k < 4; ++k) {
    int id = gui_.shown_softkeys[k];
    // The range check comes first because id indexes softkey_labels. With shown ids 5, 0, 7 and
    // -1, only the labels of 5 and 7 are read.
    if (id > 0 && id < gui_object::kSoftkeyIds)
      blinking = blinking || gui_.softkey_labels[id].blink != 0 || gui_.softkey_labels[id].redraw != 0;
  }
  return blinking;
}

str gui_selection_list_adapter::date_title_text() { return gui_.date_title_text(); }
str gui_selection_list_adapter::phone_title_text() { return gui_.phone_title_text(); }
void gui_selection_list_adapter::draw_title(const str& title) { gui_.draw_title(title); }
void gui_selection_list_adapter::draw_clock(int x, int y, bool inverse) { gui_.draw_clock(x, y, inverse); }
void gui_selection_list_adapter::draw_status_line(int y) { gui_.draw_status_line(y); }
void gui_selection_list_adapter::draw_softkeys() { gui_.draw_softkeys(); }

// Looks the refresh timer up by the name that start-up recorded, on each call, so no pointer is
// kept here. The result points into the timer manager's own entry: the caller must not free it,
// and must expect null when no timer has that name.
const timeout* gui_selection_list_adapter::redraw_anchor() {
  const TimerManager::ManagerTimer* refresh = gui_.timers.Find(gui_.fkey_actions_component().refresh_timer_name());
  return refresh != nullptr ? &refresh->timer : nullptr;
}
