// The end-of-call screen: after a call ended while its channel still
// exists (closed), it picks the end tone and shows who it was and why it
// ended as a timed message; any key, the hook switch put down or the end
// of the message's time clears the ended calls, a digit starts the next
// call. Also the timer callback that presses CANCEL.

#include "emergency/emergency_calls.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kReasonTidy = 6;
constexpr int kShortMs = 2000;
constexpr int kLongMs = 5000;
constexpr int kParkedMs = 5000;
constexpr int kTextFont = 9;
// The message's lines: below the title bar, above the soft keys.
constexpr int kMessageTop = 16;
constexpr int kMessageHeight = 27;

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

// The end codes that get an end screen.
bool shows_end_screen(int code) { return code == 0 || code == 1 || code == 5; }

}  // namespace

void gui_object::enter_on_terminated() {
  for (channel_iterator it = channels.begin(); it.valid();) {
    channel_iterator c = it;
    ++it;
    if (c->call_state != line_status::closed || !c->charge_text.empty()) continue;
    if (c->is_emergency()) links_.emergency.set_call_active(false);
    if (shows_end_screen(c->end_code)) continue;
    if (c->end_code == 3) cc_offered = cc_available = 0;
    delete_channel(c, kReasonTidy);
  }
  channel_iterator shown = find_channel_by_id(last_end_screen_channel);
  if (shown.valid()) delete_channel(shown, kReasonTidy);
  if (park_pending != 0) {
    park_pending = 0;
    ignore_park_key = 0;
    set_synth_mode(0, audio_device, false);
    show_end_screen(str(), get_text(148), kParkedMs);
    return;
  }
  if (!find_channel(line_status::closed).valid()) {
    if (!find_channel(line_status::connected).valid()) set_synth_mode(0, audio_device, false);
    goto_best_state(true);
    return;
  }
  str title = setting(sid::disconnected_title);
  if (title.empty() || title == "lang_terminated_finished") title = get_text(147);
  channel_iterator call = find_channel(list<int>{line_status::closed}, true, false);
  str party = remote_contact_text(*call);
  str info = !call->charge_text.empty() ? call->charge_text : call->end_text;
  int mode = 0;
  int ms = kShortMs;
  if (call->failure_detail == "none") {
    mode = 0;
  } else if (call->failure_kind == 2) {
    mode = 10;
    ms = kLongMs;
  } else if (call->failure_kind == 3) {
    mode = 1;
    ms = kLongMs;
  } else if (call->end_code == 0) {
    mode = 9;
    ms = kLongMs;
  } else if (setting_bool(sid::release_sound)) {
    mode = 13;
    ms = kLongMs;
  }
  if (!call->charge_text.empty()) ms = kLongMs;
  set_synth_mode(mode, audio_device, false);
  last_end_screen_channel = find_channel(line_status::closed)->id;
  show_end_screen(title, info.empty() ? party : info + "\n" + party, ms);
}

// The message shows for `ms`; the screen ends with it, whether or not a
// pop-up could be shown.
void gui_object::show_end_screen(const str& title, const str& text, int ms) {
  end_screen_title = title;
  end_screen_text = text;
  TIMEOUT_START(end_screen_timer, ms, end_screen_timeout, 0, this, nullptr);
  show_message(title, text, ms, 0);
  DisplayState(false, false);
}

void gui_object::end_screen_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  if (g->state != gui_state::terminated) return;
  g->clear_ended_calls();
}

void gui_object::clear_ended_calls() {
  delete_channels(line_status::closed, kReasonTidy);
  goto_best_state(true);
}

void gui_object::leave_terminated() {
  call_refresh_timer.stop();
  end_screen_timer.stop();
}

void gui_object::user_input_on_terminated() {}

// The end message on the screen itself, under any pop-up that shows it:
// the title bar, then the message's lines.
void gui_object::display_on_terminated(bool) {
  canvas.Clear();
  set_softkeys(list<int>{0, 0, 0, 0}, false);
  draw_title(end_screen_title);
  draw_wrapped_text(0, kMessageTop, Canvas::kWidth, kMessageHeight, end_screen_text, kTextFont);
  draw_softkeys();
  canvas.Flush(*this, true);
}

bool gui_object::key_on_terminated(const str& key) {
  if (key_is_one_of(key, {"F_CANCEL", "CANCEL", "CLEAR", "F_CLEAR"})) {
    if (cc_offered != 0 && cc_waiting == 0) call_completion_unsubscribe();
    clear_ended_calls();
    return false;
  }
  // The handset put down after the far end hung up ends the screen too.
  if (key_is_one_of(key, {"F_OK", "ENTER", "OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK", "ONHOOK"})) {
    clear_ended_calls();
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
