// The screens' answers to the selection list: the status line's and the
// title's texts, and the clock and the status line drawn around the list.

#include "gui/screens/screens.h"

gui_screens::list_answers::list_answers(gui_screens& screens, SelectionListCtx& list)
    : screens_(screens), registration_(list.events, *this) {}

void gui_screens::list_answers::status_line_text(str& text) { text = screens_.status_line_text(); }
void gui_screens::list_answers::date_title_text(str& text) { text = screens_.date_title_text(); }
void gui_screens::list_answers::phone_title_text(str& text) { text = screens_.phone_title_text(); }
void gui_screens::list_answers::draw_clock(int x, int y, bool inverse) { screens_.draw_clock(x, y, inverse); }
void gui_screens::list_answers::draw_status_line(int y) { screens_.draw_status_line(str(), 0, y); }
