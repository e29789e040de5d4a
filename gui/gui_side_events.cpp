// Reports of the SIP stack from outside the calls: a registration challenge
// that needs the user, a registration that waits for the network time,
// whether a call id still has its channel, and settings read from a SIP
// request.

#include "core/log.h"
#include "csta/event_monitor.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "utils/ntp.h"

namespace {

constexpr int kNtpWaitMs = 120000;
constexpr int kNtpMessageMs = 15000;
constexpr int kTimeSynchronisedEvent = 4;

// The screens from which a challenge may open the credential prompt.
bool challenge_may_prompt(gui_object& g) {
  const gui_state s = g.state;
  return g.is_idle_state() || s == gui_state::menu || s == gui_state::registrations || s == gui_state::wizard ||
         s == gui_state::edit || s == gui_state::settings || s == gui_state::info;
}

}  // namespace

void gui_object::if_challenge(const str& identity, const str& realm, const str& user) {
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_challenge(%s, %s, %s)\n", identity.c_str(), realm.c_str(), user.c_str());
  const int index = identity.is_number() ? identity.to_int(-1) : -1;
  if (challenge_may_prompt(*this) && setting_bool(sid::challenge_response) && index >= 0 && index < kIdentities)
    challenge_user(index, realm);
  goto_best_state(false);
}

bool gui_object::has_channel(const str& call_id) { return find_channel_by_id_text(call_id).valid(); }

void gui_object::InterfaceWaitingOnNtp() {
  TIMEOUT_START(ntp_wait_timer, kNtpWaitMs, ntp_wait_timeout, 0, this, nullptr);
  links_.events.Subscribe(kTimeSynchronisedEvent, 0, ntp_time_set, str());
}

void gui_object::ntp_wait_timeout(void* gui, void*) {
  auto* g = static_cast<gui_object*>(gui);
  // The time may have come without its event reaching the GUI.
  if (g->links_.ntp.has_time()) {
    g->ntp_time_arrived();
    return;
  }
  g->ntp_unreachable = 1;
  g->show_message(get_text(976), get_text(1184), kNtpMessageMs, 0);
}

void gui_object::ntp_time_set(int, const str&, const str&) {
  if (gui_object* gui = running_gui()) gui->ntp_time_arrived();
}

void gui_object::ntp_time_arrived() {
  ntp_unreachable = 0;
  ntp_wait_timer.stop();
}

void gui_object::set_importing_settings(bool on) { importing_settings = on; }
