// The keyboard lock: which keys pass while it is on, emergency numbers on
// the locked keypad, and the PIN editor on the Edit screen. The PIN store,
// the lock timer (gui/keys/keyboard_lock.cpp) and the editor's modes
// (unlock, reset by the SIP password, change; gui/keys/pin_editor.cpp) are
// the keys component's.

#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// Stored in edit_choice by open_pin_editor before the Edit screen is entered.
constexpr int kPinEditKind = 11;
// Stored in edit_purpose when a blocked key brings up the Confirm screen.
constexpr int kLockedPurpose = 8;

bool key_in(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

}  // namespace

bool gui_object::is_confirm_or_cancel_key(const str& key) {
  return key_in(key, {"ENTER", "F_OK", "CANCEL", "F_CANCEL", "F_ABORT"});
}

// Checked on the mapped key while a "_PIN_" prompt is open, so a soft key counts by its label.
bool gui_object::is_pin_edit_key(const str& key) {
  return is_confirm_or_cancel_key(key) ||
         key_in(key, {"F_BACK", "CLEAR", "F_CLEAR", "F_URLL", "F_URLU", "F_123", "F_HEB", "F_CYRILLIC"}) ||
         is_dial_char(key);
}

// F1 to F4 as the key entry maps them: the idle direct keys or the soft
// key shown at that place.
str gui_object::lock_mapped_key(const str& key) {
  // Only two-character names from F1 to F4 are mapped; "F10" has three characters and comes back
  // unchanged.
  if (key.length() != 2 || key[0] != 'F' || key[1] < '1' || key[1] > '4') return key;
  const int n = key[1] - '0';
  // F3 reads dkey_fkey1 + 2, so the four setting ids must stay consecutive.
  const str dkey = setting(static_cast<sid::setting_name>(sid::dkey_fkey1 + n - 1));
  if (is_idle_state() && !dkey.empty() && !minibrowser_owns_screen()) return str("DKEY_F") + str(n, 0);
  const str name = softkey_label(shown_softkeys[n - 1]);
  return !name.empty() && name != "F_NONE2" ? name : key;
}

// Gives 0 to let the key pass and 1 to swallow it. Without `pin_entry` a blocked key is swallowed
// with no emergency matching and no change of screen.
int gui_object::keyboard_lock_filter_key(const str& key, bool pin_entry) {
  if (!setting_bool(sid::keyboard_lock)) return 0;
  const str mapped = lock_mapped_key(key);
  if (key_in(key, {"OFFHOOK", "ONHOOK", "SPEAKER", "HEADSET"})) return 0;
  bool confirm_screen = true;
  switch (state) {
    case gui_state::confirm:
    case gui_state::minibrowser_message:
      if (is_confirm_or_cancel_key(mapped)) return 0;
      // A blocked key is still swallowed here, but Confirm is not entered again, which would also
      // make pin_return_state point at Confirm itself.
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
      // Lets the PIN's own digits reach the editor instead of being matched against emergency
      // numbers below.
      if (edit_name.starts_with("_PIN_") && is_pin_edit_key(mapped)) return 0;
      break;
    default:
      break;
  }
  // The accepted-keys list is compared with the physical key's name, unless a "keyevent"
  // definition replaces it with the first word of its value.
  str name = key, type, value;
  if (is_function_key(key)) {
    if (fixed_key_is_configured(key)) fixed_key_definition(key, type, value);
  } else {
    const int index = parse_fkey_index(key);
    // An index out of range leaves `type` empty, and the key is judged by its own name.
    if (index >= 0 && index < kFkeys) {
      type = fkey_type(index);
      value = fkey_value(index);
    }
  }
  if (type == "line") return 0;
  if (type == "keyevent") name = value.field(0, ' ');
  const list<str> accepted = setting(sid::keyboard_lock_accepted_keys).tokenize(str(","));
  for (const str& item : accepted)
    if (!item.empty() && item == name) return 0;
  if (!pin_entry) return 1;
  if (locked_emergency_dial(mapped)) return 0;
  if (confirm_screen) {
    edit_purpose = kLockedPurpose;
    // Saved before goto_state changes `state`; start_pin_entry uses it as the screen to return to.
    pin_return_state = state;
    goto_state(gui_state::confirm);
  }
  return 1;
}

// True lets the key through. With 112 as the only candidate, "1" and "11" pass as beginnings, the
// final "2" dials, and "19" gives false. A key that is no dial character drops the typed text and
// the off-hook channels.
bool gui_object::locked_emergency_dial(const str& key) {
  list<str> candidates = links_.emergency.numbers();
  const str extra = setting(sid::keyboard_lock_emergency);
  for (int i = 0;; ++i) {
    const str field = extra.field(i, ' ');
    if (field.empty()) break;
    candidates.push_back(field);
  }
  if (candidates.empty()) return false;
  if (is_dial_char(key)) {
    const str typed = edit_buffer + key;
    // Cleared at each dial character, so it stays set only while the last one completed a number;
    // CANCEL relies on it below.
    keys_.emergency_dialled = false;
    for (const str& c : candidates) {
      if (c == typed) {
        dial_text = typed;
        keys_.emergency_dialled = true;
        dial(3, dial_text, usable_identity_address(), str());
        log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard Locked: Emergency number %s being dialed\n", dial_text.c_str());
        return true;
      }
      if (c.length() > typed.length() && c.left(typed.length()).equals(typed, true)) return true;
    }
    return false;
  }
  edit_buffer.clear();
  dial_text.clear();
  if (key == "CANCEL" && keys_.emergency_dialled) terminate_all_channels();
  else delete_channels(line_status::offhook, 6);
  goto_best_state(false);
  // False although the screen may have changed: the filter still swallows the key and may open
  // Confirm.
  return false;
}

// A stored PIN below the minimum length must be replaced first, even when no unlocking was asked
// for. With a long enough PIN and no `unlock`, nothing happens.
void gui_object::update_keyboard_lock(bool unlock) {
  if (stored_pin_length() < min_pin_length()) {
    start_new_pin_entry(unlock);
    return;
  }
  if (!unlock) return;
  if (setting(sid::keyboard_lock_pw).empty()) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked.\n");
    set_lock_off();
    goto_best_state(true);
  } else {
    start_pin_entry();
  }
}

void gui_object::start_pin_entry() {
  if (keyboard_permanently_locked()) {
    edit_title = get_text(1156);
    edit_name = "_PIN_RESET_";
  } else {
    edit_title = get_text(719);
    edit_name = "_PIN_UNLOCK_";
    // Goes back to the screen where the filter blocked a key, or to Idle when none was recorded.
    edit_return_state = pin_return_state == gui_state::unset ? gui_state::idle : pin_return_state;
  }
  open_pin_editor();
}

// With a PIN stored the old one is asked for first; edit_name tells the editor which step it is
// in.
void gui_object::start_new_pin_entry(bool unlock_after) {
  if (setting(sid::keyboard_lock_pw).empty()) {
    edit_title = get_text(1154) + pin_length_hint();
    edit_name = "_PIN_ENTER_NEW_";
  } else {
    edit_title = get_text(1153);
    edit_name = "_PIN_ENTER_OLD_";
  }
  edit_return_state = state;
  if (unlock_after && setting_bool(sid::keyboard_lock)) keys_.new_pin_entry = 1;
  open_pin_editor();
}

// Callers set edit_title, edit_name and edit_return_state first.
void gui_object::open_pin_editor() {
  edit_buffer.clear();
  edit_cursor = 0;
  edit_choice = kPinEditKind;
  input_mode = 0;
  // A call in progress hears of the code entry (client-matter-code events).
  cmc_for_active_call(false);
  // Copied before goto_state, because entering Edit can overwrite these fields.
  const str name = edit_name;
  const str title = edit_title;
  const gui_state back = edit_return_state;
  goto_state(gui_state::edit);
  // Entering the editor again keeps the mode the lock gave it.
  edit_name = name;
  edit_title = title;
  edit_return_state = back;
  pin_editor_open = 1;
  pin_entry_active = true;
  log_printf(LOG_INFO, LOG_MOD_GUI, "PIN entry opened (%s)\n", edit_name.c_str());
}

void gui_object::end_pin_entry(bool press_onhook) {
  // Tested before goto_best_state leaves Edit; the true here ends the code entry that
  // open_pin_editor announced with false.
  if (state == gui_state::edit) {
    cmc_for_active_call(true);
    pin_editor_open = 0;
  }
  pin_entry_active = false;
  edit_buffer.clear();
  goto_best_state(true);
  if (press_onhook) on_key(str("ONHOOK"));
  // Still locked after the entry: a three-second message, with its own text for the permanent
  // lock.
  if (setting_bool(sid::keyboard_lock))
    show_message(get_text(1160), get_text(keyboard_permanently_locked() ? 1158 : 1157), 3000, 0);
}
