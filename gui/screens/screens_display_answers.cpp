// The screens' part in the display's events: the start-up picture and the
// padlock of a locked keyboard are drawn.

#include "gui/screens/screens.h"

gui_screens::display_answers::display_answers(gui_screens& screens, gui_display& display)
    : screens_(screens), registration_(display.events, *this) {}

void gui_screens::display_answers::draw_startup_image() { screens_.draw_startup_image(); }
void gui_screens::display_answers::draw_lock_icon() { screens_.draw_lock_icon(); }
