// Reports of the SIP stack from outside the calls: a registration challenge
// that needs the user, a registration that waits for the network time,
// and settings read from a SIP request.

#include "core/log.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "utils/ntp.h"

namespace {

constexpr int kNtpWaitMs = 120000;
constexpr int kNtpMessageMs = 15000;

}  // namespace

bool gui_identities::challenge_may_prompt() {
  const gui_state s = machine_.state;
  return machine_.is_idle_state() || s == gui_state::menu || s == gui_state::registrations || s == gui_state::wizard ||
         s == gui_state::edit || s == gui_state::settings || s == gui_state::info;
}

void gui_identities::if_challenge(const str& identity, const str& realm, const str& user) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_challenge(%s, %s, %s)\n", identity.c_str(), realm.c_str(), user.c_str());
  const int index = identity.is_number() ? identity.to_int(-1) : -1;
  if (challenge_may_prompt() && settings_.setting_bool(sid::challenge_response) && index >= 0 && index < kIdentities)
    events.raise(&identities_events::credentials_wanted, index, realm);
  events.raise(&identities_events::best_state_wanted);
}

void gui_identities::InterfaceWaitingOnNtp() {
  events.raise(&identities_events::ntp_wait_started, kNtpWaitMs);
  events.raise(&identities_events::time_event_wanted);
}

void gui_identities::ntp_wait_timeout() {
  // The time may have come without its event reaching the GUI.
  if (ntp_.has_time()) {
    ntp_time_arrived();
    return;
  }
  events.raise(&identities_events::ntp_server_unreachable, true);
  events.raise(&identities_events::message, 976, 1184, kNtpMessageMs);
}

void gui_identities::ntp_time_arrived() {
  events.raise(&identities_events::ntp_server_unreachable, false);
  events.raise(&identities_events::ntp_wait_ended);
}

void gui_identities::set_importing_settings(bool on) { importing_settings = on; }
