// The dialling screen's entry and leaving, and its timers: the entry given
// up after a minute without input, the hint shown after a pause, and the
// cursor's style after a multi-tap character; its cursor and back keys.

#include "gui/calls/calls.h"
#include "csta/event_monitor.h"
#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/state/state_machine.h"

namespace {

// Carries a number entry from its start to its end. Entering derives dial_text from the edit
// buffer, starts the timers and draws the screen; leaving stops the timers and drops the guesses.
// The edit buffer and its cursor hold what was typed, while dial_text holds what would be dialled
// and may be longer through a guess. The timer callbacks get the gui_dialing object back as a void
// pointer and go on through the normal key and display paths.
constexpr int kEditNumberIdleMs = 60000;
constexpr int kDialHintMs = 5000;
constexpr int kCursorStyleMs = 1000;

gui_dialing* self(void* dialing) { return static_cast<gui_dialing*>(dialing); }

// The length of the UTF-8 character that starts at `i`.
int utf8_length_at(const str& text, int i) {
  // Starts at 1 and adds the continuation bytes (10xxxxxx) that follow. For a character stored as
  // c3 a9 the loop takes one more byte and the result is 2.
  int n = 1;
  while (i + n < text.length() && (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80) ++n;
  return n;
}

}  // namespace

void gui_dialing::start_entry_text() {
  edit_.back_by_multitap = 0;
  // Text already present with the cursor at 0 gets the cursor at its end, so further typing
  // appends to it.
  if (edit_.edit_cursor == 0 && !edit_.edit_buffer.empty()) edit_.edit_cursor = edit_.edit_buffer.length();
}

void gui_dialing::clear_typed_text() {
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
}

void gui_dialing::enter_on_edit_number() {
  services_.events.Notify(EventMonitor::NumberEntryStarted, 0, str());
  guess_active = setting_bool(sid::guess_number) ? 1 : 0;
  multitap_pending = 0;
  cursor_style = 2;
  // A running auto-dial keeps the dial_text it was armed for. Otherwise dial_text is derived anew,
  // and a guess is sought just for digits; text in another input mode is taken as typed.
  if (!(auto_dial_timer.armed() && !dial_text.empty())) {
    const str typed = edit_.edit_buffer;
    dial_text = typed.empty() || edit_.input_mode != text_mode::digits
                    ? typed
                    : determine_guess_number(typed, guess_active != 0);
  }
  dial_hint_due = false;
  selected_guess.clear();
  start_entry_text();
  reset_completion();
  choose_us_number_format();
  user_input_on_edit_number();
  if (!edit_.edit_buffer.empty() && edit_.input_mode != text_mode::digits) {
    cursor_style = 1;
    TIMEOUT_START(cursor_style_timer, kCursorStyleMs, cursor_style_timeout, 0, this, nullptr);
  } else {
    edit_.input_mode = text_mode::digits;
  }
  // The screen is drawn unless a document has it.
  bool document_shown = false;
  // The answer comes back through document_shown. It starts as false, so the screen is drawn when
  // nobody answers.
  events.raise(&dialing_events::document_shown, document_shown);
  if (!document_shown) display_on_edit_number();
}

void gui_dialing::leave_edit_number() {
  // With a call still off hook the typed text and cursor are kept, as the number entry may go on
  // with that call.
  if (!offhook_channel().valid()) {
    guess_offset = 0;
    clear_typed_text();
  }
  edit_number_idle_timer.stop();
  dial_hint_timer.stop();
  auto_dial_timer.stop();
  cursor_style_timer.stop();
  guess_timer.stop();
  url_guess_timer.stop();
  drop_guesses();
  second_dialtone_active = false;
  calls_.intercom_next_call = false;
}

// Restarts the minute of idle time, then starts either auto-dial or the hint. An auto_dial of "5"
// arms auto-dial with 5; "off", "0" or text that is no number starts the hint timer instead.
void gui_dialing::user_input_on_edit_number() {
  TIMEOUT_START(edit_number_idle_timer, kEditNumberIdleMs, edit_number_idle_timeout, 0, this, nullptr);
  str value = setting(sid::auto_dial);
  if (!value.equals(str("off")) && value.to_int(0) > 0) {
    arm_auto_dial(value.to_int(0));
  } else {
    dial_hint_due = false;
    TIMEOUT_START(dial_hint_timer, kDialHintMs, dial_hint_timeout, 0, this, nullptr);
  }
}

// Takes the path of the cancel key, so an expired entry is wound up by the same steps as one given
// up by hand.
void gui_dialing::edit_number_idle_timeout(void* dialing, void*) { self(dialing)->key_on_edit_number(str("CANCEL")); }

// Only marks the hint as due; display_on_edit_number shows it on a redraw that finds dial_text
// filled, and clears the mark then.
void gui_dialing::dial_hint_timeout(void* dialing, void*) {
  self(dialing)->dial_hint_due = true;
  self(dialing)->machine_.DisplayState();
}

// Outside digit mode number_entry_dial_char leaves the guess out, so it is made here once the
// pause after the last character is over. The state is checked because the guess belongs to this
// screen alone.
void gui_dialing::cursor_style_timeout(void* dialing, void*) {
  gui_dialing* d = self(dialing);
  d->cursor_style = 2;
  if (d->dialing_shown()) d->dial_text = d->determine_guess_number(d->edit_.edit_buffer, d->guess_active != 0);
  d->machine_.DisplayState();
}

bool gui_dialing::dialing_shown() const { return machine_.state == gui_state::edit_number; }
bool gui_dialing::typing_digits() { return dialing_shown() && edit_.input_mode == text_mode::digits; }

bool gui_dialing::is_dialing() { return dialing_shown() && (!selected_guess.empty() || !dial_text.empty()); }

// The cursor keys; right takes a shown guess into the number. Numbers
// written right to left leave the keys to the generic action.
bool gui_dialing::number_entry_cursor(bool right) {
  str edit_buffer = edit_.edit_buffer;
  int edit_cursor = edit_.edit_cursor;
  if (edit_buffer.utf8_to_ucs2().ucs2_has_rtl()) return false;
  if (!right) {
    guess_active = 0;
    // The cursor is a byte offset, so it goes back by the length of the whole character and cannot
    // stop inside a multi-byte one.
    if (edit_cursor > 0) edit_cursor -= gui_display::utf8_last_char_length(edit_buffer.left(edit_cursor));
    guess_offset = 0;
    dial_text = edit_buffer;
  } else {
    // The first press to the right takes the guess over. With "030" typed, dial_text "0301234",
    // the cursor at 3 and guess_offset 0, the buffer becomes "0301234" and the step below puts the
    // cursor at 4.
    if (guess_active != 0) {
      edit_buffer = dial_text;
      edit_.edit_buffer = edit_buffer;
      edit_cursor += guess_offset;
      guess_active = 0;
      guess_offset = 0;
    }
    if (edit_cursor + guess_offset < dial_text.length()) edit_cursor += utf8_length_at(dial_text, edit_cursor);
  }
  edit_.edit_cursor = edit_cursor;
  machine_.DisplayState();
  return true;
}

// Deletes the character before the cursor and looks the rest up again.
bool gui_dialing::number_entry_back() {
  str edit_buffer = edit_.edit_buffer;
  int edit_cursor = edit_.edit_cursor;
  if (edit_cursor > 0) {
    int n = gui_display::utf8_last_char_length(edit_buffer.left(edit_cursor));
    // With "1234" and the cursor at 2, n is 1: "1" and "34" are joined to "134" and the cursor
    // goes to 1. At cursor 0 nothing is deleted, but dial_text still falls back to the typed text
    // below.
    edit_buffer = edit_buffer.left(edit_cursor - n) + edit_buffer.substr(edit_cursor);
    edit_cursor -= n;
    edit_.edit_buffer = edit_buffer;
    edit_.edit_cursor = edit_cursor;
  }
  dial_text = edit_buffer;
  // A set back_by_multitap suppresses the look-up for this one deletion and is cleared right after
  // it.
  if (edit_.back_by_multitap == 0 && guess_active != 0 &&
      edit_buffer.length() >= setting(sid::guess_start_length).to_int(4))
    request_directory_lookup(edit_buffer, 0);
  edit_.back_by_multitap = 0;
  machine_.DisplayState();
  return true;
}
