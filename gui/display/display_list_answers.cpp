// The display's answers to the selection list: whether soft keys show and
// whether a shown one blinks or is redrawn by the second; the title and
// the soft keys drawn around the list.

#include "gui/display/display.h"

gui_display::list_answers::list_answers(gui_display& display, SelectionListCtx& list)
    : display_(display), registration_(list.events, *this) {}

void gui_display::list_answers::has_softkeys(bool& shown) { shown = display_.has_softkeys(); }

void gui_display::list_answers::softkeys_blinking(bool& blinking) {
  for (int id : display_.shown_softkeys)
    if (id > 0 && id < kSoftkeyIds)
      blinking = blinking || display_.softkey_labels[id].blink != 0 || display_.softkey_labels[id].redraw != 0;
}

void gui_display::list_answers::draw_title(const str& title) { display_.draw_title(title); }
void gui_display::list_answers::draw_softkeys() { display_.draw_softkeys(); }
