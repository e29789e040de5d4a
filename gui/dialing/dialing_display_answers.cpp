// The dialling's answer to the display: the typed text with its cursor,
// and the dialled number with the cursor's shift over a shown guess.

#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"

dialing_display_answers::dialing_display_answers(gui_dialing& dialing, gui_edit& edit, gui_display& display)
    : dialing_(dialing), edit_(edit), registration_(display.events, *this) {}

void dialing_display_answers::typed_text(display_typed_text& typed) {
  typed.edit_text = edit_.edit_buffer;
  typed.edit_cursor = edit_.edit_cursor;
  typed.dial_text = dialing_.dial_text;
  typed.guess_offset = dialing_.guess_offset;
}
