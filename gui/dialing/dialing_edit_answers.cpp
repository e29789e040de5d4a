// The dialling's answers to the text entry: the typed text as the number
// entry shows and dials it, the cursor's style and its timer, the dial
// plan, the guessed number and the dial URI of a typed number.

#include "gui/dialing/dialing.h"
#include "gui/edit/edit.h"

namespace {
constexpr int kCursorStyleMs = 1000;
}

dialing_edit_answers::dialing_edit_answers(gui_dialing& dialing, gui_edit& edit)
    : dialing_(dialing), registration_(edit.events, *this) {}

void dialing_edit_answers::number_entry_interrupted() { dialing_.number_entry_timer.stop(); }
void dialing_edit_answers::dial_text_changed(const str& text) { dialing_.dial_text = text; }
void dialing_edit_answers::cursor_style_changed(int style) { dialing_.cursor_style = style; }
void dialing_edit_answers::cursor_style_timer_started() {
  TIMEOUT_START(dialing_.cursor_style_timer, kCursorStyleMs, gui_dialing::cursor_style_timeout, 0, &dialing_,
                nullptr);
}
void dialing_edit_answers::cursor_style_timer_stopped() { dialing_.cursor_style_timer.stop(); }

void dialing_edit_answers::dial_plan(const str& number, str& planned, bool& send_now, str& identity) {
  planned = dialing_.evaluate_dialplan(number, send_now, identity);
}
void dialing_edit_answers::guessed_number(const str& typed, str& shown) {
  shown = dialing_.determine_guess_number(typed, dialing_.guess_active != 0);
}
void dialing_edit_answers::dial_text(str& text) { text = dialing_.dial_text; }
void dialing_edit_answers::cursor_style(int& style) { style = dialing_.cursor_style; }
void dialing_edit_answers::dial_uri(const str& number, unsigned identity, str& uri) {
  uri = dialing_.make_dial_uri(number, identity, false, true, false);
}
