// The number guessed from the typed text: the call lists' numbers, then the
// phone book's numbers and names, then the directory and the completion
// service, asked after a pause.

#include "gui/dialing/dialing.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "settings/tbook_entry.h"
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
    const str listed = host_.call_list_guess(dial_text, prefix, next);
    if (!listed.empty()) return listed;
    for (const tbook_entry& entry : host_.tbook_entries()) {
      if (host_.tbook_entry_kind(entry) == 2) continue;
      str display = host_.tbook_display_name(entry);
      str candidate;
      int at = entry.number.find(prefix, true);
      int offset = 0;
      if (at >= 0) {
        candidate = display + " <" + entry.number + ">";
        offset = at + display.length() + 2;
      } else {
        at = entry.name.find(prefix, false);
        if (at < 0) continue;
        candidate = entry.name + " <" + entry.number + ">";
        offset = at;
      }
      if (next && !(!dial_text.empty() && str::less_nocase(dial_text, candidate))) continue;
      guess_offset = offset;
      return candidate;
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
