// The number guessed from the typed text: the call lists' numbers, then the
// phone book's guess, then the directory and the completion service, asked
// after a pause.

#include "gui/dialing/dialing.h"

#include "contacts/call_lists.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kGuessRequestMs = 500;

}  // namespace

str gui_dialing::determine_guess_number(const str& prefix, bool guessing, bool next) {
  drop_guesses();
  selected_guess.clear();
  if (prefix.empty() || setting_bool(sid::keyboard_lock)) return prefix;
  int start_length = setting(sid::guess_start_length).to_int(4);
  const bool idle_like = dialing_shown() || machine_.is_idle_state();
  if (guessing && (!idle_like || prefix.length() >= start_length))
    request_directory_lookup(prefix, setting_bool(sid::ldap_predict_text) ? 0 : 1);
  if (guessing && prefix.length() >= start_length) {
    const str listed = call_lists_.GuessNumber(dial_text, prefix, next);
    if (!listed.empty()) return listed;
    str booked;
    int offset = 0;
    events.raise(&dialing_events::book_guess, prefix, dial_text, next, booked, offset);
    if (!booked.empty()) {
      guess_offset = offset;
      return booked;
    }
  }
  if (next && dial_text != prefix) {
    dial_text = prefix;
    return determine_guess_number(prefix, true, true);
  }
  guess_offset = 0;
  if (guess_request_pending || !guessing || prefix.length() < 2) return prefix;
  if (next && !guess_result_text.empty()) {
    // The completion service's next answer: a line, then its result.
    str first = guess_result_text.pop_line();
    str line = guess_result_text.pop_line();
    return first.field(0, ',').empty() ? line.field(1, ',', true) : line.field(0, ',');
  }
  TIMEOUT_START(guess_timer, kGuessRequestMs, proxy_guess_timeout, 0, this, nullptr);
  if (proxy_text.empty()) {
    services_.sip.send_proxy_config_publish(str(identities_.current_identity(), 0));
  } else {
    TIMEOUT_START(url_guess_timer, kGuessRequestMs, completion_request_timeout, 0, this, nullptr);
  }
  return prefix;
}
