// The dialling screen's entry and leaving, and its timers: the entry given
// up after a minute without input, the hint shown after a pause, and the
// cursor's style after a multi-tap character.

#include "gui/dialing/dialing.h"

namespace {

constexpr int kEditNumberIdleMs = 60000;
constexpr int kDialHintMs = 5000;
constexpr int kCursorStyleMs = 1000;

gui_dialing* self(void* dialing) { return static_cast<gui_dialing*>(dialing); }

}  // namespace

void gui_dialing::enter_on_edit_number() {
  host_.notify_number_entry();
  guess_active = setting_bool(sid::guess_number) ? 1 : 0;
  multitap_pending = 0;
  cursor_style = 2;
  if (!(auto_dial_timer.armed() && !dial_text.empty())) {
    const str typed = host_.edit_buffer();
    dial_text = typed.empty() || host_.input_mode() != 0 ? typed : host_.guess_number(typed, guess_active != 0);
  }
  dial_hint_due = false;
  host_.start_entry_text();
  guess_tag.clear();
  guess_result_text.clear();
  proxy_text.clear();
  guess_request_pending = false;
  choose_us_number_format();
  user_input_on_edit_number();
  if (!host_.edit_buffer().empty() && host_.input_mode() != 0) {
    cursor_style = 1;
    TIMEOUT_START(cursor_style_timer, kCursorStyleMs, cursor_style_timeout, 0, this, nullptr);
  } else {
    host_.set_digits_mode();
  }
  host_.show_number_entry();
}

void gui_dialing::leave_edit_number() {
  if (!host_.offhook_call()) {
    guess_offset = 0;
    host_.clear_typed_text();
  }
  edit_number_idle_timer.stop();
  dial_hint_timer.stop();
  auto_dial_timer.stop();
  cursor_style_timer.stop();
  guess_timer.stop();
  url_guess_timer.stop();
  guess_names.clear();
  guess_numbers.clear();
  guess_extra.clear();
  second_dialtone_active = false;
  host_.end_intercom_request();
}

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

void gui_dialing::edit_number_idle_timeout(void* dialing, void*) { self(dialing)->host_.cancel_number_entry(); }

void gui_dialing::dial_hint_timeout(void* dialing, void*) {
  self(dialing)->dial_hint_due = true;
  self(dialing)->host_.redraw();
}

void gui_dialing::cursor_style_timeout(void* dialing, void*) {
  gui_dialing* d = self(dialing);
  d->cursor_style = 2;
  if (d->host_.dialing_shown()) d->dial_text = d->host_.guess_number(d->host_.edit_buffer(), d->guess_active != 0);
  d->host_.redraw();
}
