// The dialling's answers to the key actions.

#include "gui/dialing/dialing_key_answers.h"

#include "gui/calls/calls.h"
#include "gui/dialing/dialing.h"
#include "gui/edit/edit.h"

namespace {

constexpr int kReasonUser = 3;

}  // namespace

// Only the typed text and its cursor go; dial_text and a running guess stay, unlike in
// tidy_number_entry.
void dialing_key_answers::clear_edit_buffer() {
  edit_.edit_buffer.clear();
  // An old position would lie past the end of the emptied text.
  edit_.edit_cursor = 0;
}

void dialing_key_answers::tidy_number_entry() {
  edit_.edit_buffer.clear();
  dialing_.dial_text.clear();
  edit_.edit_cursor = 0;
  dialing_.guess_active = 0;
  calls_.delete_channels(line_status::offhook, line_status::offhook, kReasonUser);
}

// Takes the same ENTER path as auto_dial_timeout, and turns its handled result into 1 or 0.
int dialing_key_answers::edit_number_enter() { return dialing_.key_on_edit_number(str("ENTER")) ? 1 : 0; }
void dialing_key_answers::set_input_mode(int mode) { edit_.input_mode = text_mode_of_number(mode); }
void dialing_key_answers::set_cursor_mode(int mode) { edit_.text_cursor_mode = mode; }
