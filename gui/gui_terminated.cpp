// The end-of-call screen's drawing and keys (its tone, message and time
// are the calls component's, gui/calls/terminated.cpp): any key or the
// hook switch put down clears the ended calls, a digit starts the next
// call. Also the timer callback that presses CANCEL.

#include "gui/gui_key_words.h"
#include "gui/gui_object.h"

namespace {

constexpr int kReasonTidy = 6;
constexpr int kTextFont = 9;
// The message's lines: below the title bar, above the soft keys.
constexpr int kMessageTop = 16;
constexpr int kMessageHeight = 27;

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

void gui_object::user_input_on_terminated() {}

// The end message on the screen itself, under any pop-up that shows it:
// the title bar, then the message's lines.
void gui_object::display_on_terminated(bool) {
  canvas.Clear();
  set_softkeys(list<int>{0, 0, 0, 0}, false);
  draw_title(calls_.end_screen_title);
  draw_wrapped_text(0, kMessageTop, Canvas::kWidth, kMessageHeight, calls_.end_screen_text, kTextFont);
  draw_softkeys();
  canvas.Flush(*this, true);
}

bool gui_object::key_on_terminated(const str& key) {
  if (key_is_one_of(key, {"F_CANCEL", "CANCEL", "CLEAR", "F_CLEAR"})) {
    if (cc_offered != 0 && cc_waiting == 0) call_completion_unsubscribe();
    calls_.clear_ended_calls();
    return false;
  }
  // The handset put down after the far end hung up ends the screen too.
  if (key_is_one_of(key, {"F_OK", "ENTER", "OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK", "ONHOOK"})) {
    calls_.clear_ended_calls();
    return false;
  }
  if (is_dial_char(key)) {
    delete_channels(line_status::closed, kReasonTidy);
    call_refresh_timer.stop();
    edit_buffer.clear();
    start_number_entry(key, -1, true);
    return false;
  }
  if (is_function_key(key)) return false;
  return call_key_fallback(key);
}

bool gui_object::start_number_entry(const str& key, int identity, bool multitap) {
  channel_iterator channel = allocate_channel(last_channel_id + 1, false, -1, str(), str(), identity);
  if (!channel.valid()) return false;
  ++last_channel_id;
  channel->set_call_state(line_status::offhook);
  load_input_mode();
  edit_buffer = multitap && input_mode != 0 ? multitap_char(key, 0, input_mode == 2) : key;
  edit_cursor = edit_buffer.length();
  apply_preselection();
  goto_state(gui_state::edit_number);
  return true;
}

void gui_object::press_cancel_key(void* gui, void*) {
  gui_object* g = self(gui);
  g->OnKey(str("CANCEL"), true, false);
  g->OnKey(str("CANCEL"), false, false);
}
