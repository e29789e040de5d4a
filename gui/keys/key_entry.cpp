// Key entry's first steps: the last two key events (multi-tap timing reads
// them), the keypad's filter of bouncing and crossed keys, and the held
// "*" key (the text-entry mode, the keyboard lock). The rest of a key's
// path is the host's.

#include "core/log.h"
#include "gui/keys/keys.h"

namespace {

constexpr int kKeypadRepeatMs = 2001;  // a second press while a key is down
constexpr int kStarLockHoldMs = 3000;  // the keyboard locks or unlocks

void lock_timer_fired(void* keys, void* seconds) {
  static_cast<gui_keys*>(keys)->keyboard_lock_timeout(reinterpret_cast<intptr_t>(seconds));
}

}  // namespace

const char* gui_keys::logged_key(const str& key) {
  return !key.empty() && key[0] >= '0' && key[0] <= '9' ? "digit" : key.c_str();
}

bool gui_keys::on_key(const str& key, bool pressed, bool keypad) {
  last_key.key = key;
  gui_time now = gui_time::now();
  if (pressed) last_key.pressed = now;
  last_key.event = now;
  bool result = host_.key_without_tracking(key, pressed, keypad);
  if (previous_key.event.earlier_than(last_key.event)) previous_key = last_key;
  return result;
}

bool gui_keys::key_filtered_by_keypad(const str& key, bool pressed) {
  keypad_filter_state& f = keypad_filter;
  gui_time now = gui_time::now();
  if (!f.started) {
    f.started = true;
    f.pressed = now;
  }
  int64_t elapsed = now.ms_since(f.pressed);
  bool ignored = false;
  if (pressed) {
    int limit = setting(sid::navikey_event_time_limit).to_int(0);
    if (f.down && elapsed < kKeypadRepeatMs) {
      ignored = true;
    } else if (limit != 0 && elapsed <= limit && host_.is_navigation_key(key) && host_.is_navigation_key(f.key) &&
               key != f.key) {
      if (log_get_level(LOG_MOD_GUI) >= 9)
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Different navikeys within threshold (%dms)\n", static_cast<int>(elapsed));
      return true;
    } else {
      f.down = true;
      f.key = key;
      f.pressed = now;
    }
  } else if (!f.down || key != f.key) {
    ignored = true;
  } else {
    f.down = false;
  }
  if (ignored && log_get_level(LOG_MOD_GUI) >= 9) {
    const gui_state state = host_.state();
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::OnKey(%s, %d) ignored, State %s (%d)\n", logged_key(key),
               pressed ? 1 : 0, host_.state_name(state).c_str(), gui_state_number(state));
  }
  return ignored;
}

int gui_keys::held_star_key(bool pressed, bool locked, int lock_secs, bool& as_press) {
  bool real_press = pressed;
  if (!edit_mode_timer_name.empty() && host_.timer_running(edit_mode_timer_name)) {
    host_.stop_timer(edit_mode_timer_name);
    if (pressed) {
      edit_mode_timer_name = host_.start_edit_mode_timer();
    } else {
      edit_mode_timer_name.clear();
      as_press = true;  // a short press acts at its release
    }
  } else if (pressed) {
    edit_mode_timer_name = host_.start_edit_mode_timer();
  }
  if (!locked && !host_.idle_state()) return 0;
  if (real_press) {
    if (locked) star_locked_press = true;
    TIMEOUT_START(keyboard_lock_timer, kStarLockHoldMs, lock_timer_fired, 0, this, nullptr);
    host_.update_audio_state();
    return 1;
  }
  if (star_locked_press) {
    if (lock_secs != 0) return 0;
    star_locked_press = false;
    return 1;
  }
  if (!locked) as_press = true;
  return 0;
}
