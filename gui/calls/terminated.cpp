// The end-of-call screen: after a call ended while its channel still
// exists (closed), it picks the end tone and shows who it was and why it
// ended as a timed message; the end of the message's time clears the
// ended calls.

#include <initializer_list>

#include "emergency/emergency_calls.h"
#include "gui/base/dial_key.h"
#include "gui/base/key_words.h"
#include "gui/base/synth_modes.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/display/display.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"

namespace {

constexpr int kReasonTidy = 6;
constexpr int kShortMs = 2000;
constexpr int kLongMs = 5000;
constexpr int kParkedMs = 5000;

const list<int> kClosedOnly{line_status::closed};

// The end codes that get an end screen.
bool shows_end_screen(int code) { return code == 0 || code == 1 || code == 5; }

}  // namespace

void gui_calls::enter_on_terminated() {
  for (channel_iterator it = channels.begin(); it.valid();) {
    channel_iterator c = it;
    ++it;
    if (c->call_state != line_status::closed || !c->charge_text.empty()) continue;
    if (c->is_emergency()) services_.emergency.set_call_active(false);
    if (shows_end_screen(c->end_code)) continue;
    if (c->end_code == 3) marks.forget_call_completion_offer();
    delete_channel(c, kReasonTidy);
  }
  channel_iterator shown = find_channel_by_id(last_end_screen_channel);
  if (shown.valid()) delete_channel(shown, kReasonTidy);
  if (marks.park_pending != 0) {
    marks.park_pending = 0;
    events.raise(&calls_events::park_ended);
    set_tone(synth_mode::silence);
    show_end_screen(str(), get_text(148), kParkedMs);
    return;
  }
  if (!find_channel(line_status::closed, line_status::closed, line_status::closed).valid()) {
    if (!find_channel(line_status::connected, line_status::connected, line_status::connected).valid())
      set_tone(synth_mode::silence);
    machine_.goto_best_state(true);
    return;
  }
  str title = settings_.setting(sid::disconnected_title);
  if (title.empty() || title == "lang_terminated_finished") title = get_text(147);
  channel_iterator call = find_channel(kClosedOnly, true, false);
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
  } else if (settings_.setting_bool(sid::release_sound, -1)) {
    mode = 13;
    ms = kLongMs;
  }
  if (!call->charge_text.empty()) ms = kLongMs;
  set_tone(mode);
  last_end_screen_channel = call->id;
  show_end_screen(title, info.empty() ? party : info + "\n" + party, ms);
}

// The message shows for `ms`; the screen ends with it, whether or not a
// pop-up could be shown.
void gui_calls::show_end_screen(const str& title, const str& text, int ms) {
  end_screen_title = title;
  end_screen_text = text;
  TIMEOUT_START(end_screen_timer, ms, end_screen_timeout, 0, this, nullptr);
  events.raise(&calls_events::message_to_show, title, text, ms);
  machine_.DisplayState(false, false);
}

void gui_calls::end_screen_timeout(void* calls, void*) {
  gui_calls* c = static_cast<gui_calls*>(calls);
  if (c->machine_.state != gui_state::terminated) return;
  c->clear_ended_calls();
}

void gui_calls::clear_ended_calls() {
  delete_channels(line_status::closed, line_status::closed, kReasonTidy);
  machine_.goto_best_state(true);
}

void gui_calls::leave_terminated() {
  call_refresh_timer.stop();
  end_screen_timer.stop();
}

// ---- Its drawing and keys ----------------------------------------------------------

namespace {

constexpr int kTextFont = 9;
// The message's lines: below the title bar, above the soft keys.
constexpr int kMessageTop = 16;
constexpr int kMessageHeight = 27;
constexpr int kScreenWidth = 128;


}  // namespace

// The end message on the screen itself, under any pop-up that shows it:
// the title bar, then the message's lines.
void gui_calls::display_on_terminated() {
  display_.canvas.Clear();
  display_.set_softkeys(list<int>{0, 0, 0, 0}, false);
  display_.draw_title(end_screen_title);
  display_.draw_wrapped_text(0, kMessageTop, kScreenWidth, kMessageHeight, end_screen_text, kTextFont);
  display_.draw_softkeys();
  display_.flush(true);
}

bool gui_calls::key_on_terminated(const str& key) {
  if (key_is_one_of(key, {"F_CANCEL", "CANCEL", "CLEAR", "F_CLEAR"})) {
    if (marks.call_completion_open_offer()) events.raise(&calls_events::call_completion_watch_ended);
    clear_ended_calls();
    return false;
  }
  // The handset put down after the far end hung up ends the screen too.
  if (key_is_one_of(key, {"F_OK", "ENTER", "OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK", "ONHOOK"})) {
    clear_ended_calls();
    return false;
  }
  if (is_dial_key(key)) {
    delete_channels(line_status::closed, line_status::closed, kReasonTidy);
    call_refresh_timer.stop();
    edit_.edit_buffer.clear();
    start_number_entry(key, -1, true);
    return false;
  }
  if (events.ask(&calls_events::is_function_key, false, key)) return false;
  return call_key_fallback(key);
}
