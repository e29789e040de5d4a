// The end-of-call screen: after a call ended while its channel still
// exists (closed), it picks the end tone and shows who it was and why it
// ended as a timed message; the end of the message's time clears the
// ended calls.

#include "gui/calls/calls.h"
#include "settings/language.h"

namespace {

constexpr int kReasonTidy = 6;
constexpr int kShortMs = 2000;
constexpr int kLongMs = 5000;
constexpr int kParkedMs = 5000;

// The end codes that get an end screen.
bool shows_end_screen(int code) { return code == 0 || code == 1 || code == 5; }

}  // namespace

void gui_calls::enter_on_terminated() {
  for (channel_iterator it = channels.begin(); it.valid();) {
    channel_iterator c = it;
    ++it;
    if (c->call_state != line_status::closed || !c->charge_text.empty()) continue;
    if (c->is_emergency()) host_.emergency_call_ended();
    if (shows_end_screen(c->end_code)) continue;
    if (c->end_code == 3) host_.forget_call_completion_offer();
    host_.delete_channel(c, kReasonTidy);
  }
  channel_iterator shown = find_channel_by_id(last_end_screen_channel);
  if (shown.valid()) host_.delete_channel(shown, kReasonTidy);
  if (host_.take_park_pending()) {
    host_.set_synth_mode(0);
    show_end_screen(str(), get_text(148), kParkedMs);
    return;
  }
  if (!find_channel(line_status::closed, line_status::closed, line_status::closed).valid()) {
    if (!find_channel(line_status::connected, line_status::connected, line_status::connected).valid())
      host_.set_synth_mode(0);
    host_.goto_best_state(true);
    return;
  }
  str title = host_.setting(sid::disconnected_title);
  if (title.empty() || title == "lang_terminated_finished") title = get_text(147);
  channel_iterator call = find_channel(list<int>{line_status::closed}, true, false);
  str party = host_.remote_contact_text(*call);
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
  } else if (host_.setting_bool(sid::release_sound, -1)) {
    mode = 13;
    ms = kLongMs;
  }
  if (!call->charge_text.empty()) ms = kLongMs;
  host_.set_synth_mode(mode);
  last_end_screen_channel = find_channel(line_status::closed, line_status::closed, line_status::closed)->id;
  show_end_screen(title, info.empty() ? party : info + "\n" + party, ms);
}

// The message shows for `ms`; the screen ends with it, whether or not a
// pop-up could be shown.
void gui_calls::show_end_screen(const str& title, const str& text, int ms) {
  end_screen_title = title;
  end_screen_text = text;
  TIMEOUT_START(end_screen_timer, ms, end_screen_timeout, 0, this, nullptr);
  host_.show_message(title, text, ms);
  host_.display_state();
}

void gui_calls::end_screen_timeout(void* calls, void*) {
  gui_calls* c = static_cast<gui_calls*>(calls);
  if (!c->host_.end_screen_shown()) return;
  c->clear_ended_calls();
}

void gui_calls::clear_ended_calls() {
  delete_channels(line_status::closed, line_status::closed, kReasonTidy);
  host_.goto_best_state(true);
}

void gui_calls::leave_terminated() {
  call_refresh_timer.stop();
  end_screen_timer.stop();
}
