// The keyboard lock's PIN store and the lock timer. The PIN is kept as a
// salted hash; wrong entries are counted across restarts and end in a
// permanent lock when max_pin_retry sets a limit; without one each wrong
// PIN past the tenth makes the phone wait, twice as long each time.

#include "core/clock.h"
#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "core/random.h"
#include "crypto/digest.h"
#include "gui/calls/calls.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"

namespace {

// No call but at most one line lifted off hook.
bool lines_free(const channel_list& channels) {
  // The count is tested before the first channel is read; a single channel in any state but
  // offhook counts as a call.
  return channels.empty() || (channels.count() == 1 && channels.begin()->call_state == line_status::offhook);
}

// Wrong PINs after which, when max_pin_retry sets no limit, the phone
// waits before it checks another: 30 s, doubled with each further one up
// to about 8.5 hours.
constexpr int kDefaultPinRetries = 10;
constexpr int64_t kPinWaitMs = 30000;
constexpr int kPinWaitDoublings = 10;
// The number of rounds is not part of the stored text, so changing it makes the hashes already
// stored stop matching.
constexpr int kPinHashRounds = 1000;
const char kPinTriesFile[] = "/qeltconfig/pin_tries";
// Tells a hash from a PIN in clear: stored text without this exact tag is compared as a clear PIN.
const char kPinHashTag[] = "$pin1$";

// The salt goes into every round as its hex text, not as raw bytes, so hashing and checking must
// pass the same form. The 32-byte result becomes 64 hex characters, the length parse_pin_hash
// insists on.
str pin_digest(const str& salt, const str& pin) {
  str d = salt + pin;
  for (int i = 0; i < kPinHashRounds; ++i) d = sha256_digest(salt + d);
  return hex_encode(d);
}

// "$pin1$<length>$<salt>$<digest>": the length serves min_pin_length.
bool parse_pin_hash(const str& stored, int& length, str& salt, str& digest) {
  // sizeof counts the terminating zero, so one is taken off.
  const int tag = static_cast<int>(sizeof kPinHashTag) - 1;
  if (stored.length() <= tag || !stored.left(tag).equals(str(kPinHashTag), true)) return false;
  str rest = stored.substr(tag);
  // A length that is no number becomes -1, which the final test refuses. The outputs may be filled
  // even on failure, so use them only after true.
  length = rest.field(0, '$').to_int(-1);
  salt = rest.field(1, '$');
  digest = rest.field(2, '$');
  return length >= 0 && !salt.empty() && digest.length() == 64;
}

int stored_pin_tries() { return gui_keys::read_count_file(kPinTriesFile); }

void store_pin_tries(int n) { gui_keys::write_count_file(kPinTriesFile, n); }

}  // namespace

// The references are kept, not owned, so the objects behind them must outlive the keys. The calls
// subscription is the last member declared: it is built after the state its answers read and
// destroyed before it.
gui_keys::gui_keys(gui_settings_view& settings, gui_services& services,
                   gui_state_machine& machine, gui_identities& identities, gui_audio& audio,
                   gui_display& display, gui_edit& edit, gui_calls& calls, CallListsUtils& call_lists,
                   const key_host& key_actions, fkey_definition_host& fkey_actions)
    : settings_(settings),
      services_(services),
      machine_(machine),
      identities_(identities),
      audio_(audio),
      display_(display),
      edit_(edit),
      calls_(calls),
      call_lists_(call_lists),
      key_actions_(key_actions),
      fkey_actions_(fkey_actions),
      calls_subscription_(calls.events, calls_answers_) {}

int gui_keys::read_count_file(const char* path) { return file_read(str(path)).trim().to_int(0); }

void gui_keys::write_count_file(const char* path, int n) {
  // An unchanged count causes no write, and zero is kept as the absence of the file, which reads
  // back as 0.
  if (n == read_count_file(path)) return;
  if (n == 0) file_remove(str(path));
  else write_file(str(path), str(n, 0));
}

// Each call draws a new salt, so the same PIN gives a different text every time. A four-digit PIN
// is kept as the tag, "4", 16 hex characters of salt and 64 of digest, separated by "$": 89
// characters in all.
str gui_keys::hash_pin(const str& pin) {
  const str salt = hex_encode(random_bytes(8));
  return str(kPinHashTag) + str(pin.length(), 0) + "$" + salt + "$" + pin_digest(salt, pin);
}

bool gui_keys::pin_matches(const str& typed) {
  const str stored = setting(sid::keyboard_lock_pw);
  // The permanent-lock marker sits in the same setting as the PIN, so it is ruled out here;
  // otherwise typing it would match as a clear PIN.
  if (typed.empty() || stored.empty() || stored.equals(str(kPermanentLockMarker), true)) return false;
  int length = 0;
  str salt, digest;
  if (parse_pin_hash(stored, length, salt, digest)) return pin_digest(salt, typed).equals(digest, true);
  // A PIN provisioned in clear: compared exactly, then kept as a hash.
  if (!stored.equals(typed, true)) return false;
  store_pin(typed);
  return true;
}

int gui_keys::stored_pin_length() {
  const str stored = setting(sid::keyboard_lock_pw);
  int length = 0;
  str salt, digest;
  return parse_pin_hash(stored, length, salt, digest) ? length : stored.length();
}

void gui_keys::store_pin(const str& pin) {
  settings* store = settings_.store();
  if (store == nullptr) return;
  // An empty PIN stays empty instead of being hashed, because pin_matches recognises "no PIN" by
  // the empty setting.
  store->set_value(sid::keyboard_lock_pw, pin.empty() ? str() : hash_pin(pin));
  store->RequestStoreToFlash(false);
}

void gui_keys::store_lock(bool on) {
  settings* store = settings_.store();
  if (store == nullptr) return;
  store->set_bool(sid::keyboard_lock, on);
  store->RequestStoreToFlash(false);
}

// Changes the value without asking for a flash write, unlike store_lock.
void gui_keys::set_lock_off() {
  settings* store = settings_.store();
  if (store != nullptr) store->set_bool(sid::keyboard_lock, false);
}

int gui_keys::pin_retry_limit() {
  const int max = setting(sid::max_pin_retry).trim().to_int(0);
  return max > 0 ? max : kDefaultPinRetries;
}

int gui_keys::min_pin_length() { return setting(sid::min_pin_length).trim().to_int(0); }

// lock_permanently leaves the count standing, so lifting such a lock needs this call too: with a
// limit set, check_pin locks again once the stored count has reached it.
void gui_keys::clear_pin_tries() {
  pin_tries = 0;
  store_pin_tries(0);
}

void gui_keys::keyboard_lock_due(void* keys, void* secs) {
  // The seconds travel as the pointer's own value, so this pointer must not be dereferenced.
  static_cast<gui_keys*>(keys)->keyboard_lock_timeout(reinterpret_cast<intptr_t>(secs));
}

void gui_keys::show_idle_screen() {
  // Raised before the change of state, so listeners still find the old screen's state.
  events.raise(&keys_events::idle_screen_coming);
  machine_.goto_state(gui_state::idle);
}

void gui_keys::keyboard_lock_timeout(intptr_t secs) {
  if (!setting_bool(sid::enable_keyboard_lock)) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard lock disabled.\n");
    return;
  }
  // Only the held key (0) asks for the PIN on a locked keyboard. An idle timeout goes on to the
  // next branch and locks again if the lines are free; during a call neither branch runs and just
  // the redraw follows.
  if (setting_bool(sid::keyboard_lock) && secs == 0) {
    update_keyboard_lock(true);
  } else if (lines_free(calls_.channels)) {
    if (secs == 0) update_keyboard_lock(false);
    else show_idle_screen();
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard locked.\n");
    store_lock(true);
  }
  machine_.DisplayState(true);
}

bool gui_keys::check_pin(const str& typed) {
  if (keyboard_permanently_locked()) return false;
  // Reads the setting itself, since pin_retry_limit turns a missing limit into 10 and would hide
  // the difference.
  if (setting(sid::max_pin_retry).trim().to_int(0) <= 0) return check_pin_with_wait(typed);
  const int limit = pin_retry_limit();
  pin_tries = stored_pin_tries();
  // The stored count can already be at the limit, for instance after the limit was lowered; then
  // even the right PIN is not compared.
  if (pin_tries >= limit) {
    lock_permanently();
    return false;
  }
  // The try is stored before the PIN is compared, so a restart in between does not lose it. With a
  // limit of 3 and 2 stored, this writes 3: a wrong PIN locks at once, a right one resets the
  // count to 0.
  store_pin_tries(++pin_tries);
  if (pin_matches(typed)) {
    pin_tries = 0;
    store_pin_tries(0);
    return true;
  }
  if (pin_tries >= limit) lock_permanently();
  return false;
}

bool gui_keys::check_pin_with_wait(const str& typed) {
  const int64_t now = clock_now_ms();
  // A PIN typed during the wait is neither compared nor counted, so it does not lengthen the wait.
  // The logged seconds are rounded up: 1 ms left shows as 1 s.
  if (now < pin_wait_until_ms) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "PIN not checked: %lld s to wait\n",
               static_cast<long long>((pin_wait_until_ms - now + 999) / 1000));
    return false;
  }
  pin_tries = stored_pin_tries();
  store_pin_tries(++pin_tries);
  if (pin_matches(typed)) {
    pin_tries = 0;
    store_pin_tries(0);
    pin_wait_until_ms = 0;
    return true;
  }
  if (pin_tries >= kDefaultPinRetries) {
    // The tenth wrong PIN gives 0 doublings and 30 s, the eleventh 60 s, the twentieth and later
    // ones 30000 << 10 ms, or 30720 s. The cap also keeps the shift bounded while the count goes
    // on growing.
    const int doublings = pin_tries - kDefaultPinRetries < kPinWaitDoublings ? pin_tries - kDefaultPinRetries
                                                                             : kPinWaitDoublings;
    pin_wait_until_ms = now + (kPinWaitMs << doublings);
  }
  return false;
}

void gui_keys::lock_permanently() {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Keyboard permanently locked.\n");
  store_lock(true);
  settings* store = settings_.store();
  if (store != nullptr) {
    // Overwrites the PIN, so the old one cannot unlock any more. The marker is set directly
    // because store_pin would hash it and keyboard_permanently_locked compares the plain text.
    store->set_value(sid::keyboard_lock_pw, str(kPermanentLockMarker));
    store->RequestStoreToFlash(false);
  }
}

bool gui_keys::keyboard_permanently_locked() {
  return setting(sid::keyboard_lock_pw).equals(str(kPermanentLockMarker), true);
}
