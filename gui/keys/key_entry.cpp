// Key entry: the one path from a key event (lid's keypad and hook switch,
// the expansion module, the web, timers) to the screen state machine. It
// tracks the keys for multi-tap timing, filters bouncing and crossed keypad
// events, applies the emergency-call filter and the keyboard lock, turns
// held keys ("*", CANCEL, DND, "#") and the hook switch into their actions,
// maps the soft keys and translates some keys. Times are read from the
// monotonic clock.

#include "contacts/call_lists.h"
#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/audio/audio.h"
#include "gui/base/gui_records.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "gui/minibrowser/browser.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "gui/lists/call_list_screens.h"

namespace {

constexpr int kKeypadRepeatMs = 2001;  // a second press while a key is down
constexpr int kStarHoldMs = 1000;      // the text-entry mode changes
constexpr int kStarLockHoldMs = 3000;  // the keyboard locks or unlocks
constexpr int kCancelHoldMs = 2000;
constexpr int kDndHoldMs = 2000;
constexpr int kHashHoldMs = 500;
constexpr int kOnhookDebounceMs = 150;
constexpr int kLogoffAllQuestion = 2;  // the Confirm screen's question

// Carries a number in a timer's pointer argument; it points at nothing and must not be
// dereferenced.
void* seconds_arg(int secs) { return reinterpret_cast<void*>(static_cast<intptr_t>(secs)); }

// Provisioning's retries cancelled by the user; true when the attempt ends
// for the wizard.
bool retries_cancelled(keys_event_list& events, bool to_wizard) {
  return events.ask(&keys_events::provisioning_retries_cancelled, false, to_wizard);
}

}  // namespace

// Keeps typed digits out of the log. For other keys the result points into the key's own text, so
// it is valid only as long as that string.
const char* gui_keys::logged_key(const str& key) {
  return !key.empty() && key[0] >= '0' && key[0] <= '9' ? "digit" : key.c_str();
}

// Wraps the real handling with key tracking and storage. Timers and other callers come in here
// too, with keypad false.
bool gui_keys::on_key(const str& key, bool pressed, bool keypad) {
  last_key.key = key;
  gui_time now = gui_time::now();
  // A release leaves the press time alone, so event minus pressed is the time the key was held.
  if (pressed) last_key.pressed = now;
  last_key.event = now;
  settings* set = services_.settings.store();
  const uint64_t marked = set != nullptr ? set->marked_changes() : 0;
  bool result = OnKeyWithoutKeyTracking(key, pressed, keypad);
  // Moved on after the handling, so that code run by the key still finds the key before it here
  // and can time a multi-tap.
  if (previous_key.event.earlier_than(last_key.event)) previous_key = last_key;
  // Whatever stored setting a key changed is stored as a web change is,
  // in every screen, so that no power cut takes it back.
  if (set != nullptr && set->marked_changes() != marked) set->RequestStoreToFlash(false);
  return result;
}

// Returns true when the event must be dropped. One key counts as down at a time, and its own
// release clears it; times are measured from the last accepted press.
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
    // The limit lets the keypad recover from a lost release: a new press is dropped 2000 ms after
    // the old one but accepted at 2001.
    if (f.down && elapsed < kKeypadRepeatMs) {
      ignored = true;
    } else if (limit != 0 && elapsed <= limit && gui_state_machine::is_navigation_key(key) &&
               gui_state_machine::is_navigation_key(f.key) && key != f.key) {
      if (log_get_level(LOG_MOD_GUI) >= 9)
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Different navikeys within threshold (%dms)\n", static_cast<int>(elapsed));
      // Leaves the filter's record untouched, so the release of this dropped key matches nothing
      // and is dropped as well. With a limit of 100, a different navigation key 80 ms after the
      // first ends here; a limit of 0 turns the test off.
      return true;
    } else {
      f.down = true;
      f.key = key;
      f.pressed = now;
    }
  } else if (!f.down || key != f.key) {
    // A release without its accepted press would otherwise reach the hold and tone code alone.
    ignored = true;
  } else {
    f.down = false;
  }
  if (ignored && log_get_level(LOG_MOD_GUI) >= 9) {
    const gui_state state = machine_.state;
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::OnKey(%s, %d) ignored, State %s (%d)\n", logged_key(key),
               pressed ? 1 : 0, gui_state_machine::state_name(state).c_str(), gui_state_number(state));
  }
  return ignored;
}

str gui_keys::start_edit_mode_timer() {
  return services_.timers.Start("EditMode", kStarHoldMs, edit_mode_timer_fired, 0, this, nullptr, true);
}

void gui_keys::edit_mode_timer_fired(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  // The entry is looked up by name because it may be gone by now; data1 is the gui_keys object
  // given at the start.
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_keys*>(entry->data1)->edit_.edit_mode_timeout();
}

// Runs the two holds of "*": 1000 ms for the text-entry mode and, when idle or locked, 3000 ms for
// the keyboard lock. Returns 1 when the event ends here, 0 when it goes on; as_press turns a
// release into the acting event.
int gui_keys::held_star_key(bool pressed, bool locked, int lock_secs, bool& as_press) {
  bool real_press = pressed;
  // State 0 is taken as still counting, so a release here came before the 1000 ms were over.
  if (!edit_mode_timer_name.empty() && services_.timers.GetTimerState(edit_mode_timer_name) == 0) {
    services_.timers.Stop(edit_mode_timer_name);
    if (pressed) {
      edit_mode_timer_name = start_edit_mode_timer();
    } else {
      edit_mode_timer_name.clear();
      as_press = true;  // a short press acts at its release
    }
  } else if (pressed) {
    edit_mode_timer_name = start_edit_mode_timer();
  }
  if (!locked && !machine_.is_idle_state()) return 0;
  if (real_press) {
    // Remembers that the hold began under the lock. The timer may have unlocked the phone by the
    // release, and testing locked alone would then make that release a press.
    if (locked) star_locked_press = true;
    TIMEOUT_START(keyboard_lock_timer, kStarLockHoldMs, keyboard_lock_due, 0, this, nullptr);
    calls_.update_audio_state();
    return 1;
  }
  if (star_locked_press) {
    if (lock_secs != 0) return 0;
    star_locked_press = false;
    return 1;
  }
  // The idle press was used up above, so the release has to do its work. After a hold that has
  // just locked the phone, locked is true and the release stays a release.
  if (!locked) as_press = true;
  return 0;
}

// ---- The rest of a key's path ----------------------------------------------

// ONHOOK and OFFHOOK. Returns the result when the key ends here.
bool gui_keys::hook_key(const str& key, bool& handled) {
  handled = false;
  calls_.handset_going_down = false;
  if (key == "ONHOOK") {
    // The first ONHOOK merely starts a 150 ms timer. When it runs out, onhook_delay_timeout sets
    // the flag and sends ONHOOK again, which then passes.
    if (onhook_delivered == 0) {
      handled = true;
      TIMEOUT_START(onhook_delay_timer, kOnhookDebounceMs, onhook_delay_timeout, 0, this, nullptr);
      return true;
    }
    if (log_get_level(LOG_MOD_GUI) >= 6)
      log_printf(LOG_INFO, LOG_MOD_GUI, "Hook switch pressed in state %s (%d)\n",
                 gui_state_machine::state_name(machine_.state).c_str(), gui_state_number(machine_.state));
    // Must come before the next line clears handset_off_hook, or it would be false every time.
    calls_.handset_going_down = calls_.handset_off_hook != 0;
    calls_.handset_off_hook = 0;
    gui_calls::channel_iterator talking = calls_.find_channel(line_status::connected);
    events.raise(&keys_events::action_url_event, "onhook", talking.valid() ? str(talking->id, 0) : str(), str(), 0);
    // Makes the next ONHOOK wait out the debounce again.
    onhook_delivered = 0;
    if (setting_bool(sid::pbx_buttons)) {
      for (int k = 0; k < kFkeys; ++k) {
        if (fkey_type(k) != "button") continue;
        int led = key_names::parse_led_key(fkey_value(k));
        if (led < 0 || led >= kRemoteKeys || fkey_remote_states[led].action != "message") continue;
        // Identities are counted from 1 in the key's text and from 0 in the event, so "2" is sent
        // as 1. The search stops at the first matching key.
        events.raise(&keys_events::button_event_requested, led, fkey_identity_text(k).field(0, ' ').to_int(0) - 1, 0);
        break;
      }
    }
    return false;
  }
  if (key == "OFFHOOK") {
    // An OFFHOOK within the 150 ms cancels the pending ONHOOK, so a bouncing switch does not hang
    // up.
    onhook_delay_timer.stop();
    if (calls_.handset_off_hook != 0) {
      handled = true;
      return true;
    }
    if (log_get_level(LOG_MOD_GUI) >= 6)
      log_printf(LOG_INFO, LOG_MOD_GUI, "Hook switch released in state %s (%d)\n",
                 gui_state_machine::state_name(machine_.state).c_str(), gui_state_number(machine_.state));
    onhook_delivered = 0;
    calls_.handset_off_hook = 1;
    gui_calls::channel_iterator ringing = calls_.ringing_channel();
    // With a call already connected, lifting the handset does not accept the ringing one. When it
    // does accept, the key ends here and the current screen does not see it.
    if (!calls_.find_channel(line_status::connected).valid() && ringing.valid() &&
        setting_bool(sid::offhook_accept_calls)) {
      events.raise(&keys_events::action_url_event, "offhook", str(ringing->id, 0), str(), 0);
      (void)calls_.connect_channel_on_handset(ringing);
      handled = true;
      return true;
    }
    events.raise(&keys_events::action_url_event, "offhook", str(), str(), 0);
  }
  return false;
}

// Takes a key through its stages in a fixed order: filter, emergency check, tones, holds, lock,
// hook, soft keys, translation, delivery. An early return means later stages do not see the key. A
// true result asks the caller to redraw, as onhook_delay_timeout does.
bool gui_keys::OnKeyWithoutKeyTracking(const str& key_in, bool pressed, bool keypad) {
  str key = key_in;
  if (key.empty()) return false;
  if (keypad && key_filtered_by_keypad(key, pressed)) return false;
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::OnKey(%s, %d), State %s (%d)\n", logged_key(key), pressed ? 1 : 0,
               gui_state_machine::state_name(machine_.state).c_str(), gui_state_number(machine_.state));
  // The headset's own hook key: each press takes the headset up or puts it
  // down, as the wireless headset's hook button does.
  if (key == "HEADSET_HOOK_KEY") {
    if (!pressed) return false;
    // Replaced this early so that the emergency check and hook_key see the resulting key.
    key = audio_.headset_hook_event();
  }

  gui_calls::channel_iterator talking = calls_.find_channel(line_status::connected);
  // Stands before the tones, so a key refused during an emergency call neither sounds nor sends a
  // digit.
  if (talking.valid() && talking->is_emergency() &&
      EmergencyCalls::is_key_refused(key, setting(sid::emergency_accepted_callkeys))) {
    events.raise(&keys_events::message_requested, get_text(1142), get_text(1208), 2000, 0);
    return false;
  }
  // Uses the physical press and release, before the hold code shifts the action of some keys to
  // their release.
  key_tone_and_dtmf(key, pressed);

  bool locked = setting_bool(sid::keyboard_lock);
  int lock_secs = setting(sid::keyboard_lock_timeout).to_int(0);
  // From here on as_press decides whether the key acts; pressed stays the physical event.
  bool as_press = pressed;
  if (key == "*" && held_star_key(pressed, locked, lock_secs, as_press) != 0) return false;
  keyboard_lock_timer.stop();
  // Outside idle, a "*" press stops here while its hold timer counts, and a short release acts
  // later. Another key pressed meanwhile is swallowed too.
  if (as_press && !edit_mode_timer_name.empty() && services_.timers.GetTimerState(edit_mode_timer_name) == 0) {
    calls_.update_audio_state();
    return false;
  }
  const gui_state state = machine_.state;
  // The timer was stopped above, so a key event that gets here restarts the wait for the automatic
  // lock; in a call it stays off. The "*" hold shares this timer but passes a null argument
  // instead of the seconds.
  if (!locked && lock_secs != 0 && state != gui_state::connected && state != gui_state::conference) {
    unsigned secs = timeout_limit_secs(static_cast<unsigned>(lock_secs));
    TIMEOUT_START(keyboard_lock_timer, static_cast<int>(secs * 1000), keyboard_lock_due, 0, this,
                  seconds_arg(lock_secs));
  }
  if (as_press && keyboard_lock_filter_key(key, true) != 0) {
    edit_.edit_buffer.clear();
    return true;
  }

  str type, value;
  if (key == "DND") fixed_key_definition(key, type, value);
  // The hold applies while DND keeps its key event F_DND; with another definition the key acts at
  // its press.
  bool dnd_key = key == "DND" && type == "keyevent" && value == "F_DND";
  timeout* held = dnd_key ? &dnd_hold_timer : key == "CANCEL" ? &cancel_hold_timer : nullptr;
  if (held != nullptr) {
    if (as_press) {
      TIMEOUT_START(*held, dnd_key ? kDndHoldMs : kCancelHoldMs, dnd_key ? dnd_key_timeout : abort_key_timeout, 0,
                    this, nullptr);
      return false;
    }
    // The timer has already run out and done the long action, so the release must not add the
    // short one.
    if (!held->armed()) return false;
    held->stop();
    as_press = true;  // a short hold acts at its release
  }

  if (as_press) {
    if (key == "CANCEL") {
      // Cancelling the retries uses up the key, so the idle clean-up below does not happen on the
      // same press.
      if (retries_cancelled(events, false)) return false;
      if (machine_.is_idle_state()) {
        identity_state& id = identities_.identities[identities_.current_identity()];
        // One press does one thing: while missed calls are counted, the desktop text stays, even
        // if cancel_missed is off.
        if (calls_.call_lists() != nullptr && calls_.call_lists()->GetMissedCounter() > 0) {
          if (setting_bool(sid::cancel_missed)) events.raise(&keys_events::missed_calls_seen, 1);
        } else if (!id.address.empty() && id.desktop_type.field(0, ';').trim() == "text/plain" &&
                   setting_bool(sid::cancel_desktop)) {
          id.desktop_type.clear();
          id.desktop_text.clear();
        }
      }
    } else if (key == "F_ABORT" && retries_cancelled(events, true)) {
      return false;
    }
    // The "#" also goes on and is typed at once; hash_key_timeout replaces it if the hold lasts.
    // Another press or a release stops the timer.
    if (key == "#" && edit_.input_mode == text_mode::digits)
      TIMEOUT_START(hash_hold_timer, kHashHoldMs, hash_key_timeout, 0, this, nullptr);
    else
      hash_hold_timer.stop();
    display_.set_display_light(gui_display::temporarily_on);
  } else {
    hash_hold_timer.stop();
  }

  bool handled = false;
  bool hook_result = hook_key(key, handled);
  if (handled) return hook_result;

  key_from_softkey = false;
  if (key.length() == 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '4') {
    int n = key[1] - '0';
    // Relies on the four dkey settings having consecutive ids: F3 gives n = 3 and reads dkey_fkey1
    // + 2.
    str dkey = setting(static_cast<sid::setting_name>(sid::dkey_fkey1 + n - 1));
    if (machine_.is_idle_state() && !dkey.empty() && !document_shown()) {
      key = str("DKEY_F") + str(n, 0);
    } else {
      key_from_softkey = true;
      str name = display_.softkey_label(display_.shown_softkeys[n - 1]);
      // With no label, or F_NONE2, the key keeps its plain name such as "F3".
      if (!name.empty() && name != "F_NONE2") key = name;
    }
  }
  if (as_press && opens_settings(key)) {
    toggle_settings_screen();
    return true;
  }
  // A configured fixed key keeps its name, since deliver_press looks up its definition by that
  // name.
  if (!fixed_key_is_configured(key) && as_press) {
    key = translate_key(key);
    // An empty name means translate_key has already done the work.
    if (key.empty()) return true;
  }
  // Releases end here: function keys are told of them, the screens are not.
  if (!as_press) {
    key_from_softkey = false;
    return is_function_key(key) ? function_key_takes(key, false) : false;
  }
  bool delivered = deliver_press(key);
  // Cleared after the delivery, as this flag and handset_going_down describe the key being
  // handled.
  key_from_softkey = false;
  calls_.handset_going_down = false;
  return delivered;
}

// The last step of a press: the minibrowser, the function-key definitions
// and the current state's key handler.
bool gui_keys::deliver_press(const str& key_in) {
  str key = key_in;
  machine_.user_input();
  services_.host.send_state(machine_.state, "key");
  gui_state remembered = machine_.state;
  bool mb_result = false;
  minibrowser::key_route route;
  route.key = key;
  route.pass_on = true;
  // The document may handle the key, rename it or keep it; what follows uses the route's answer,
  // not the incoming key.
  events.raise(&keys_events::document_key, key, route);
  mb_result = route.handled;
  key = route.key;
  if (!route.pass_on) return mb_result;
  int group = 7;
  int index = key_to_fkey_index(key, group);
  // An XML definition of group 0 or 3 runs in any state, those of other groups just when idle.
  if (index >= 0 && (machine_.is_idle_state() || group == 0 || group == 3)) {
    FkeyDefinition& definition = get_fkey_definition(index, group);
    if (&definition != &fixed_fkeys[kFixedFkeys - 1] && definition.IsXmlDefinition()) {
      events.raise(&keys_events::fkey_action_requested, definition, 0);
      // If the action moved to another state, false spares that new screen a redraw on behalf of
      // the old one.
      return machine_.state == remembered;
    }
  }
  if (fixed_key_is_configured(key)) {
    str type, value;
    fixed_key_definition(key, type, value);
    // A fixed key of type keyevent falls through to the screen under its own name.
    if (type != "keyevent") return function_key_takes(key, true);
  }
  bool handled = screen_takes_key(key);
  return handled || mb_result;
}

// SETTINGS and F_SETTINGS, or a fixed key whose key event is one of them
// (the SETTINGS key's own default).
bool gui_keys::opens_settings(const str& key) {
  // A fixed key's definition outweighs its name: a SETTINGS key set to another type no longer
  // opens the screen. Of a key event's value, the first word counts.
  str event = key;
  if (fixed_key_is_configured(key)) {
    str type, value;
    fixed_key_definition(key, type, value);
    if (type != "keyevent") return false;
    event = value.field(0, ' ');
  }
  return event == "SETTINGS" || event == "F_SETTINGS";
}

// The settings screen opens afresh, or gives way to the best state when it
// is shown.
void gui_keys::toggle_settings_screen() {
  if (machine_.state == gui_state::settings) {
    machine_.goto_best_state(true);
    return;
  }
  events.raise(&keys_events::settings_screen_reset);
  machine_.goto_state(gui_state::settings);
}

// Runs for presses. An empty result means the key is used up; any other result is the name to
// deliver, which may follow an action already taken here.
str gui_keys::translate_key(const str& key) {
  if (key == "UP") return "F_UP";
  if (key == "DOWN") return "F_DOWN";
  if (key == "REC" || key == "F_REC") {
    calls_.toggle_recording();
    return str();
  }
  const gui_state state = machine_.state;
  if (key == "MENU" || key == "QELT") return str();
  bool in_call_view = state == gui_state::connected || state == gui_state::conference;
  auto support = [this]() {
    // Mode 1 is set when no call is ringing and the mode is 0; in other cases the mode goes back
    // to 0.
    const int mode = calls_.ringing_channel().valid() || conference_mode() != 0 ? 0 : 1;
    events.raise(&keys_events::conference_mode_set, mode);
  };
  if (key == "F_SUPPORT") {
    if (machine_.is_idle_state()) events.raise(&keys_events::web_address_requested);
    else if (in_call_view) support();
    return str();
  }
  if (key == "HELP") {
    // Origin 0 is what HELP sets when it opens the menu below, so a second HELP closes that menu
    // but not one with another origin.
    if (state == gui_state::menu && menu_origin() == 0) {
      machine_.goto_best_state(true);
    } else if (in_call_view) {
      support();
    } else if (state == gui_state::idle || state == gui_state::wizard) {
      return_state = state;
      events.raise(&keys_events::menu_origin_set, 0);
      machine_.goto_state(gui_state::menu);
    }
    return str();
  }
  // Here CANCEL leaves the conference mode and is used up, so the connected screen does not act on
  // it as well.
  if (key == "CANCEL" && state == gui_state::connected && conference_mode() != 0) {
    events.raise(&keys_events::conference_mode_set, 0);
    return str();
  }
  if (key == "DND" || key == "F_DND") {
    // Passes -1 where the held key, in dnd_key_timeout, passes the current identity's number.
    events.raise(&keys_events::dnd_toggle_requested, -1);
    machine_.DisplayState();
    return str();
  }
  if (key == "VOLUME_UP" || key == "VOLUME_DOWN") {
    static const gui_state kNoVolumeStates[] = {gui_state::confirm,  gui_state::wizard,   gui_state::call_completion,
                                                gui_state::transfer, gui_state::edit,     gui_state::change_volume,
                                                gui_state::ringtone, gui_state::multicast};
    bool refused = false;
    for (gui_state s : kNoVolumeStates) refused = refused || state == s;
    // The volume screen is opened first and the key is still returned, so the same press is
    // delivered to it.
    if (!refused) update_audio_after_key(key);
    return key;
  }
  str head = key.field(0, ':');
  if (head == "CONFERENCE" || head == "F_CONFERENCE") {
    int colon = key.find(':');
    str number = colon >= 0 ? key.substr(colon + 1) : str();
    int line = setting(sid::active_line).to_int(0);
    // "F_CONFERENCE:123" dials 123 when the active line's conferencing setting is empty. The key
    // goes on whole in either case.
    if (setting(aid::conferencing, line).empty() && !number.empty())
      events.raise(&keys_events::dial_requested, 3, number, "CONFERENCE");
    return key;
  }
  if (key == "REDIAL" || key == "F_REDIAL") {
    call_lists_.OpenCallLists(kCallListDialed, calls_.marks.awaiting_transfer_target);
    return key;
  }
  // The call-list keys open the choice of lists or one list.
  if (key == "F_CALL_LIST" || key == "F_MISSED_LIST") {
    call_lists_.OpenCallLists(key == "F_CALL_LIST" ? kCallListNone : kCallListMissed,
                              calls_.marks.awaiting_transfer_target);
    return key;
  }
  if (key == "F_LOGON_USER") {
    events.raise(&keys_events::confirm_requested, kLogoffAllQuestion);
    machine_.goto_state(gui_state::confirm);
    return str();
  }
  return key;
}

// Since keypad is false, the filter does not drop F_ABORT although CANCEL is still down.
void gui_keys::abort_key_timeout(void* keys, void*) { static_cast<gui_keys*>(keys)->on_key("F_ABORT", true, false); }

void gui_keys::dnd_key_timeout(void* keys, void*) {
  gui_keys& self = *static_cast<gui_keys*>(keys);
  self.events.raise(&keys_events::dnd_toggle_requested, self.current_identity_number());
}

void gui_keys::hash_key_timeout(void* keys, void*) {
  gui_keys* k = static_cast<gui_keys*>(keys);
  // Deletes the "#" typed at the press and types "." in its place: "12#" becomes "12.".
  k->on_key("F_BACK", true, false);
  k->on_key(".", true, false);
  k->machine_.DisplayState();
}

void gui_keys::onhook_delay_timeout(void* keys, void*) {
  gui_keys* k = static_cast<gui_keys*>(keys);
  // Must be set before on_key, or hook_key would start the debounce over and the ONHOOK would not
  // get through.
  k->onhook_delivered = 1;
  if (k->on_key("ONHOOK", true, false)) k->machine_.DisplayState();
}
