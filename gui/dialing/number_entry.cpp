// The dialling screen's timers: the entry given up after a minute without
// input, the hint shown after a pause, and the cursor's style after a
// multi-tap character.

#include "gui/dialing/dialing.h"

namespace {

constexpr int kEditNumberIdleMs = 60000;
constexpr int kDialHintMs = 5000;

gui_dialing* self(void* dialing) { return static_cast<gui_dialing*>(dialing); }

}  // namespace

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
