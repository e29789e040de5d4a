// The keyboard lock: which keys pass while it is on, emergency numbers on
// the locked keypad, and the PIN editor's opening and closing on the Edit
// screen (the host's). The PIN store and the lock timer are in
// keyboard_lock.cpp, the editor's modes in pin_editor.cpp.

#include "core/log.h"
#include "gui/base/dial_key.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "emergency/emergency_calls.h"
#include "settings/language.h"

namespace {

constexpr int kPinEditKind = 11;
constexpr int kUnlockQuestion = 8;  // the Confirm screen's unlock question

bool key_in(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

}  // namespace

bool gui_keys::is_confirm_or_cancel_key(const str& key) {
  return key_in(key, {"ENTER", "F_OK", "CANCEL", "F_CANCEL", "F_ABORT"});
}

// These are the keys that keyboard_lock_filter_key lets through while a PIN mode is open on the
// Edit screen. The dial keys belong here because the PIN is typed with them.
bool gui_keys::is_pin_edit_key(const str& key) {
  return is_confirm_or_cancel_key(key) ||
         key_in(key, {"F_BACK", "CLEAR", "F_CLEAR", "F_URLL", "F_URLU", "F_123", "F_HEB", "F_CYRILLIC"}) ||
         is_dial_key(key);
}

// F1 to F4 as the key entry maps them: the idle direct keys or the soft
// key shown at that place.
str gui_keys::lock_mapped_key(const str& key) {
  // Only the two-character names F1 to F4 are mapped; "F12" and the rest come back unchanged.
  if (key.length() != 2 || key[0] != 'F' || key[1] < '1' || key[1] > '4') return key;
  const int n = key[1] - '0';
  // The four dkey settings must have consecutive ids, as the id is worked out from the first. F2
  // reads dkey_fkey1 + 1 and, if that is set on the idle screen with no document shown, becomes
  // "DKEY_F2".
  const str dkey = setting(static_cast<sid::setting_name>(sid::dkey_fkey1 + n - 1));
  if (machine_.is_idle_state() && !dkey.empty() && !document_shown()) return str("DKEY_F") + str(n, 0);
  const str name = display_.softkey_label(display_.shown_softkeys[n - 1]);
  return !name.empty() && name != "F_NONE2" ? name : key;
}

// The result is 0 when the key may go on and 1 when the lock swallows it. The exceptions come
// first: the hook and audio keys, the keys the present screen needs, line keys and the configured
// names. With pin_entry set, a key that is left may still be part of an emergency number;
// otherwise it brings up the unlock question.
int gui_keys::keyboard_lock_filter_key(const str& key, bool pin_entry) {
  if (!setting_bool(sid::keyboard_lock)) return 0;
  const str mapped = lock_mapped_key(key);
  if (key_in(key, {"OFFHOOK", "ONHOOK", "SPEAKER", "HEADSET"})) return 0;
  bool confirm_screen = true;
  const gui_state state = machine_.state;
  switch (state) {
    case gui_state::confirm:
    case gui_state::minibrowser_message:
      if (is_confirm_or_cancel_key(mapped)) return 0;
      // A refused key on these screens must not ask again: that would save the confirm state as
      // pin_return_state, and the PIN editor would return there.
      confirm_screen = false;
      break;
    case gui_state::edit_number:
    case gui_state::connected:
      if (mapped == "CANCEL") return 0;
      break;
    case gui_state::ringing:
      if (mapped == "ENTER") return 0;
      break;
    case gui_state::edit:
      if (edit_.edit_name.starts_with("_PIN_") && is_pin_edit_key(mapped)) return 0;
      break;
    default:
      break;
  }
  str name = key, type, value;
  if (is_function_key(key)) {
    if (fixed_key_is_configured(key)) fixed_key_definition(key, type, value);
  } else {
    const int index = key_names::parse_fkey_index(key);
    if (index >= 0 && index < kFkeys) {
      type = fkey_type(index);
      value = fkey_value(index);
    }
  }
  if (type == "line") return 0;
  // For a "keyevent" key the accepted list is compared with the first word of its value, not with
  // the name of the key pressed.
  if (type == "keyevent") name = value.field(0, ' ');
  const list<str> accepted = setting(sid::keyboard_lock_accepted_keys).tokenize(str(","));
  for (const str& item : accepted)
    if (!item.empty() && item == name) return 0;
  if (!pin_entry) return 1;
  if (locked_emergency_dial(mapped)) return 0;
  if (confirm_screen) {
    events.raise(&keys_events::confirm_requested, kUnlockQuestion);
    // The state is saved before the Confirm screen replaces it; start_pin_entry uses it as the
    // place to return to.
    pin_return_state = state;
    machine_.goto_state(gui_state::confirm);
  }
  return 1;
}

// True lets the key through the lock. That happens only for a dial key that completes a listed
// number or is on the way to one; false leaves the caller to ask the unlock question.
bool gui_keys::locked_emergency_dial(const str& key) {
  list<str> candidates = services_.emergency.numbers();
  const str extra = setting(sid::keyboard_lock_emergency);
  for (int i = 0;; ++i) {
    const str field = extra.field(i, ' ');
    if (field.empty()) break;
    candidates.push_back(field);
  }
  if (candidates.empty()) return false;
  if (is_dial_key(key)) {
    // The key is not in the buffer yet, so it is added for the test. With 112 as the only number,
    // "1" and "11" pass as beginnings, "112" is dialled, and "15" is refused.
    const str typed = edit_.edit_buffer + key;
    emergency_dialled = false;
    for (const str& c : candidates) {
      if (c == typed) {
        events.raise(&keys_events::dial_text_set, typed);
        emergency_dialled = true;
        events.raise(&keys_events::dial_requested, 3, typed, str());
        log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard Locked: Emergency number %s being dialed\n", typed.c_str());
        return true;
      }
      if (c.length() > typed.length() && c.left(typed.length()).equals(typed, true)) return true;
    }
    return false;
  }
  // A key that cannot be dialled gives up the number typed so far. CANCEL after an emergency
  // number was dialled ends all channels; otherwise only those in the offhook state are removed.
  edit_.edit_buffer.clear();
  events.raise(&keys_events::dial_text_set, str());
  if (key == "CANCEL" && emergency_dialled) calls_.terminate_all_channels();
  else calls_.delete_channels(line_status::offhook, line_status::offhook, 6);
  machine_.goto_best_state(false);
  return false;
}

// A stored PIN shorter than the minimum is dealt with before unlocking: with a minimum of 4 and 3
// digits stored, the new PIN entry opens even if unlock is false. An empty PIN unlocks without a
// question.
void gui_keys::update_keyboard_lock(bool unlock) {
  if (stored_pin_length() < min_pin_length()) {
    start_new_pin_entry(unlock);
    return;
  }
  if (!unlock) return;
  if (setting(sid::keyboard_lock_pw).empty()) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked.\n");
    set_lock_off();
    machine_.goto_best_state(true);
  } else {
    start_pin_entry();
  }
}

// Once the lock is permanent the PIN no longer helps, and the reset mode asks for the SIP password
// instead. For a normal unlock the editor returns to the state the key filter saved, or to idle if
// none was.
void gui_keys::start_pin_entry() {
  if (keyboard_permanently_locked()) {
    set_pin_editor_mode("_PIN_RESET_", get_text(1156));
  } else {
    set_pin_editor_mode("_PIN_UNLOCK_", get_text(719));
    edit_.edit_return_state = pin_return_state == gui_state::unset ? gui_state::idle : pin_return_state;
  }
  open_pin_editor();
}

// A stored PIN must be given before it can be replaced, so the editor starts with the old one
// unless none is set. new_pin_entry tells pin_change to turn the lock off once the new PIN is
// stored.
void gui_keys::start_new_pin_entry(bool unlock_after) {
  if (setting(sid::keyboard_lock_pw).empty()) {
    set_pin_editor_mode("_PIN_ENTER_NEW_", get_text(1154) + pin_length_hint());
  } else {
    set_pin_editor_mode("_PIN_ENTER_OLD_", get_text(1153));
  }
  edit_.edit_return_state = machine_.state;
  if (unlock_after && setting_bool(sid::keyboard_lock)) new_pin_entry = 1;
  open_pin_editor();
}

void gui_keys::open_pin_editor() {
  clear_pin_text();
  edit_.edit_choice = kPinEditKind;
  edit_.input_mode = text_mode::digits;
  // A call in progress hears of the code entry (client-matter-code events).
  events.raise(&keys_events::code_entry_for_active_call, false);
  // Mode, title and return state are copied before goto_state and written back after it, so that
  // nothing set on entering the Edit screen replaces them.
  const str name = edit_.edit_name;
  const str title = edit_.edit_title;
  const gui_state back = edit_.edit_return_state;
  machine_.goto_state(gui_state::edit);
  // Entering the editor again keeps the mode the lock gave it.
  set_pin_editor_mode(name, title);
  edit_.edit_return_state = back;
  pin_editor_open = 1;
  calls_.pin_entry_active = true;
  log_printf(LOG_INFO, LOG_MOD_GUI, "PIN entry opened (%s)\n", name.c_str());
}

// The active call hears of the end only if the Edit screen is still showing, so this must be
// tested before goto_best_state leaves it. The ONHOOK key goes to the screen reached after that
// change.
void gui_keys::end_pin_entry(bool press_onhook) {
  if (machine_.state == gui_state::edit) {
    events.raise(&keys_events::code_entry_for_active_call, true);
    pin_editor_open = 0;
  }
  calls_.pin_entry_active = false;
  edit_.edit_buffer.clear();
  machine_.goto_best_state(true);
  if (press_onhook) (void)screen_takes_key(str("ONHOOK"));
  // The message is for a lock that is still on, so a caller that unlocks must call set_lock_off
  // first.
  if (setting_bool(sid::keyboard_lock))
    events.raise(&keys_events::message_requested, get_text(1160),
                 get_text(keyboard_permanently_locked() ? 1158 : 1157), 3000, 0);
}
