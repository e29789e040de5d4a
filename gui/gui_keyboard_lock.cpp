// The keyboard lock: which keys pass while it is on, locking by the held
// "*" key or after idle time, and the PIN editor's modes (unlock, reset
// by the SIP password, change). The PIN is kept as a salted hash; wrong
// entries are counted across restarts and end in a permanent lock when
// max_pin_retry sets a limit; without one each wrong PIN past the tenth
// makes the phone wait, twice as long each time.

#include "core/clock.h"
#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "core/random.h"
#include "crypto/digest.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kPinEditKind = 11;
constexpr int kLockedPurpose = 8;
// Wrong PINs after which, when max_pin_retry sets no limit, the phone
// waits before it checks another: 30 s, doubled with each further one up
// to about 8.5 hours.
constexpr int kDefaultPinRetries = 10;
constexpr int64_t kPinWaitMs = 30000;
constexpr int kPinWaitDoublings = 10;
constexpr int kPinHashRounds = 1000;
const char kPinTriesFile[] = "/qeltconfig/pin_tries";
const char kPinHashTag[] = "$pin1$";

str& first_new_pin() {
  static str pin;
  return pin;
}

bool& emergency_dialled() {
  static bool dialled = false;
  return dialled;
}

bool key_in(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

str pin_digest(const str& salt, const str& pin) {
  str d = salt + pin;
  for (int i = 0; i < kPinHashRounds; ++i) d = sha256_digest(salt + d);
  return hex_encode(d);
}

// "$pin1$<length>$<salt>$<digest>": the length serves min_pin_length.
bool parse_pin_hash(const str& stored, int& length, str& salt, str& digest) {
  const int tag = static_cast<int>(sizeof kPinHashTag) - 1;
  if (stored.length() <= tag || !stored.left(tag).equals(str(kPinHashTag), true)) return false;
  str rest = stored.substr(tag);
  length = rest.field(0, '$').to_int(-1);
  salt = rest.field(1, '$');
  digest = rest.field(2, '$');
  return length >= 0 && !salt.empty() && digest.length() == 64;
}

int stored_pin_tries() { return gui_object::read_count_file(kPinTriesFile); }

void store_pin_tries(int n) { gui_object::write_count_file(kPinTriesFile, n); }

}  // namespace

const char gui_object::kPermanentLockMarker[] = "*PERMANENTLY*";

int gui_object::read_count_file(const char* path) { return file_read(str(path)).trim().to_int(0); }

void gui_object::write_count_file(const char* path, int n) {
  if (n == read_count_file(path)) return;
  if (n == 0) file_remove(str(path));
  else write_file(str(path), str(n, 0));
}

str gui_object::hash_pin(const str& pin) {
  const str salt = hex_encode(random_bytes(8));
  return str(kPinHashTag) + str(pin.length(), 0) + "$" + salt + "$" + pin_digest(salt, pin);
}

bool gui_object::pin_matches(const str& typed) {
  const str stored = setting(sid::keyboard_lock_pw);
  if (typed.empty() || stored.empty() || stored.equals(str(kPermanentLockMarker), true)) return false;
  int length = 0;
  str salt, digest;
  if (parse_pin_hash(stored, length, salt, digest)) return pin_digest(salt, typed).equals(digest, true);
  // A PIN provisioned in clear: compared exactly, then kept as a hash.
  if (!stored.equals(typed, true)) return false;
  store_pin(typed);
  return true;
}

int gui_object::stored_pin_length() {
  const str stored = setting(sid::keyboard_lock_pw);
  int length = 0;
  str salt, digest;
  return parse_pin_hash(stored, length, salt, digest) ? length : stored.length();
}

void gui_object::store_pin(const str& pin) {
  if (store_ == nullptr) return;
  store_->set_value(sid::keyboard_lock_pw, pin.empty() ? str() : hash_pin(pin));
  store_->RequestStoreToFlash(false);
}

void gui_object::store_lock(bool on) {
  if (store_ == nullptr) return;
  store_->set_bool(sid::keyboard_lock, on);
  store_->RequestStoreToFlash(false);
}

void gui_object::set_lock_off() {
  if (store_ != nullptr) store_->set_bool(sid::keyboard_lock, false);
}

int gui_object::pin_retry_limit() {
  const int max = setting(sid::max_pin_retry).trim().to_int(0);
  return max > 0 ? max : kDefaultPinRetries;
}

int gui_object::min_pin_length() { return setting(sid::min_pin_length).trim().to_int(0); }

bool gui_object::is_confirm_or_cancel_key(const str& key) {
  return key_in(key, {"ENTER", "F_OK", "CANCEL", "F_CANCEL", "F_ABORT"});
}

bool gui_object::is_pin_edit_key(const str& key) {
  return is_confirm_or_cancel_key(key) ||
         key_in(key, {"F_BACK", "CLEAR", "F_CLEAR", "F_URLL", "F_URLU", "F_123", "F_HEB", "F_CYRILLIC"}) ||
         is_dial_char(key);
}

// F1 to F4 as the key entry maps them: the idle direct keys or the soft
// key shown at that place.
str gui_object::lock_mapped_key(const str& key) {
  if (key.length() != 2 || key[0] != 'F' || key[1] < '1' || key[1] > '4') return key;
  const int n = key[1] - '0';
  const str dkey = setting(static_cast<sid::setting_name>(sid::dkey_fkey1 + n - 1));
  if (is_idle_state() && !dkey.empty() && !minibrowser_owns_screen()) return str("DKEY_F") + str(n, 0);
  const str name = softkey_label(shown_softkeys[n - 1]);
  return !name.empty() && name != "F_NONE2" ? name : key;
}

int gui_object::keyboard_lock_filter_key(const str& key, bool pin_entry) {
  if (!setting_bool(sid::keyboard_lock)) return 0;
  const str mapped = lock_mapped_key(key);
  if (key_in(key, {"OFFHOOK", "ONHOOK", "SPEAKER", "HEADSET"})) return 0;
  bool confirm_screen = true;
  switch (state) {
    case gui_state::confirm:
    case gui_state::minibrowser_message:
      if (is_confirm_or_cancel_key(mapped)) return 0;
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
      if (edit_name.starts_with("_PIN_") && is_pin_edit_key(mapped)) return 0;
      break;
    default:
      break;
  }
  str name = key, type, value;
  if (is_function_key(key)) {
    if (fixed_key_is_configured(key)) fixed_key_definition(key, type, value);
  } else {
    const int index = parse_fkey_index(key);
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
    pin_return_state = state;
    goto_state(gui_state::confirm);
  }
  return 1;
}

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
    emergency_dialled() = false;
    for (const str& c : candidates) {
      if (c == typed) {
        dial_text = typed;
        emergency_dialled() = true;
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
  if (key == "CANCEL" && emergency_dialled()) terminate_all_channels();
  else delete_channels(line_status::offhook, 6);
  goto_best_state(false);
  return false;
}

void gui_object::keyboard_lock_timeout(void* gui_arg, void* seconds) {
  gui_object* gui = static_cast<gui_object*>(gui_arg);
  const intptr_t secs = reinterpret_cast<intptr_t>(seconds);
  if (!gui->setting_bool(sid::enable_keyboard_lock)) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard lock disabled.\n");
    return;
  }
  if (gui->setting_bool(sid::keyboard_lock) && secs == 0) {
    gui->update_keyboard_lock(true);
  } else if (gui->channels.empty() ||
             (gui->channels.count() == 1 && gui->channels.begin()->call_state == line_status::offhook)) {
    if (secs == 0) {
      gui->update_keyboard_lock(false);
    } else {
      if (gui->minibrowser_owns_screen()) gui->MbClose(true, true);
      gui->goto_state(gui_state::idle);
    }
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard locked.\n");
    gui->store_lock(true);
  }
  gui->DisplayState(true);
}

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
    edit_return_state = pin_return_state == gui_state::unset ? gui_state::idle : pin_return_state;
  }
  open_pin_editor();
}

str gui_object::pin_length_hint() {
  const int n = min_pin_length();
  if (n <= 0) return str();
  const str text = get_text(1168);
  const int hash = text.find('#');
  if (hash < 0) return " " + text + str(n, 0);
  return " " + text.left(hash) + str(n, 0) + text.substr(hash + 1);
}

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

void gui_object::open_pin_editor() {
  edit_buffer.clear();
  edit_cursor = 0;
  edit_choice = kPinEditKind;
  input_mode = 0;
  // A call in progress hears of the code entry (client-matter-code events).
  cmc_for_active_call(false);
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
  if (state == gui_state::edit) {
    cmc_for_active_call(true);
    pin_editor_open = 0;
  }
  pin_entry_active = false;
  edit_buffer.clear();
  goto_best_state(true);
  if (press_onhook) on_key(str("ONHOOK"));
  if (setting_bool(sid::keyboard_lock))
    show_message(get_text(1160), get_text(keyboard_permanently_locked() ? 1158 : 1157), 3000, 0);
}

bool gui_object::check_pin(const str& typed) {
  if (keyboard_permanently_locked()) return false;
  if (setting(sid::max_pin_retry).trim().to_int(0) <= 0) return check_pin_with_wait(typed);
  const int limit = pin_retry_limit();
  pin_tries = stored_pin_tries();
  if (pin_tries >= limit) {
    lock_permanently();
    return false;
  }
  store_pin_tries(++pin_tries);
  if (pin_matches(typed)) {
    pin_tries = 0;
    store_pin_tries(0);
    return true;
  }
  if (pin_tries >= limit) lock_permanently();
  return false;
}

bool gui_object::check_pin_with_wait(const str& typed) {
  const int64_t now = clock_now_ms();
  if (now < keys_.pin_wait_until_ms) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "PIN not checked: %lld s to wait\n",
               static_cast<long long>((keys_.pin_wait_until_ms - now + 999) / 1000));
    return false;
  }
  pin_tries = stored_pin_tries();
  store_pin_tries(++pin_tries);
  if (pin_matches(typed)) {
    pin_tries = 0;
    store_pin_tries(0);
    keys_.pin_wait_until_ms = 0;
    return true;
  }
  if (pin_tries >= kDefaultPinRetries) {
    const int doublings = pin_tries - kDefaultPinRetries < kPinWaitDoublings ? pin_tries - kDefaultPinRetries
                                                                             : kPinWaitDoublings;
    keys_.pin_wait_until_ms = now + (kPinWaitMs << doublings);
  }
  return false;
}

void gui_object::lock_permanently() {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Keyboard permanently locked.\n");
  store_lock(true);
  if (store_ != nullptr) {
    store_->set_value(sid::keyboard_lock_pw, str(kPermanentLockMarker));
    store_->RequestStoreToFlash(false);
  }
}

bool gui_object::keyboard_permanently_locked() {
  return setting(sid::keyboard_lock_pw).equals(str(kPermanentLockMarker), true);
}

bool gui_object::leave_if_permanently_locked() {
  if (!keyboard_permanently_locked()) return false;
  end_pin_entry(false);
  return true;
}

bool gui_object::pin_entered(const str& typed) {
  if (edit_name == "_PIN_RESET_") return pin_reset(typed);
  if (edit_name == "_PIN_UNLOCK_") return pin_unlock(typed);
  return pin_change(typed);
}

bool gui_object::pin_unlock(const str& typed) {
  edit_buffer.clear();
  edit_cursor = 0;
  if (!check_pin(typed)) return leave_if_permanently_locked();
  if (setting_bool(sid::keyboard_lock)) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked using PIN.\n");
    set_lock_off();
  }
  end_pin_entry(false);
  return true;
}

bool gui_object::pin_reset(const str& typed) {
  const int line = setting(sid::active_line).to_int(1);
  const str password = setting(aid::user_pass, line >= 1 && line <= kIdentities ? line : 1);
  edit_buffer.clear();
  edit_cursor = 0;
  if (typed.empty() || password.empty() || !typed.equals(password, true)) return false;
  log_printf(LOG_INFO, LOG_MOD_GUI, "PIN reset.\n");
  store_pin(str());
  pin_tries = 0;
  store_pin_tries(0);
  start_new_pin_entry(true);
  return true;
}

bool gui_object::pin_change(const str& typed) {
  if (edit_name == "_PIN_ENTER_OLD_") {
    edit_buffer.clear();
    edit_cursor = 0;
    if (!check_pin(typed)) return leave_if_permanently_locked();
    edit_title = get_text(1154) + pin_length_hint();
    edit_name = "_PIN_ENTER_NEW_";
    return false;
  }
  if (edit_name == "_PIN_ENTER_NEW_") {
    if (typed.empty() || typed.length() < min_pin_length()) return false;
    first_new_pin() = typed;
    edit_title = get_text(1155);
    edit_name = "_PIN_REENTER_NEW_";
    edit_buffer.clear();
    edit_cursor = 0;
    return false;
  }
  if (edit_name == "_PIN_REENTER_NEW_") {
    edit_buffer.clear();
    edit_cursor = 0;
    if (typed.equals(first_new_pin(), true)) {
      log_printf(LOG_INFO, LOG_MOD_GUI, "PIN changed.\n");
      store_pin(typed);
      first_new_pin().clear();
      if (keys_.new_pin_entry != 0) {
        log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked with new PIN.\n");
        set_lock_off();
        keys_.new_pin_entry = 0;
      }
      end_pin_entry(false);
      return true;
    }
    first_new_pin().clear();
    edit_title = get_text(1154);
    edit_name = "_PIN_ENTER_NEW_";
    return false;
  }
  return false;
}
