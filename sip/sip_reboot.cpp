// The reboot gate, the sweep of idle call legs and the (re)registration of
// the identities with the wait for the time from NTP.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

void sip::reboot_request(bool force, bool reset) {
  SIP_LOG(0, "SIP Reboot request(force %d, reset %d)\n", force ? 1 : 0, reset ? 1 : 0);
  // An unforced request waits while there are calls and is only noted. The reset wish has its own
  // flag, so a later request without reset does not cancel it.
  if (!force && connections.count(true) > 0) {
    reboot_pending = 1;
    if (reset) reboot_pending_reset = 1;
    return;
  }
  // A factory reset asked for during a call stays one.
  if (reboot_pending_reset) reset = true;
  reboot_pending = 0;
  reboot_pending_reset = 0;
  // Confirmed calls end with BYE before the phone goes down.
  for (auto it = connections.begin(); it.valid();) {
    connection& leg = *it;
    // Stepped on before the leg is touched, so the walk does not depend on the leg staying in the
    // list.
    ++it;
    if (leg.dialog_state != dialog_phase::confirmed) continue;
    if (!leg.dialogless) send_bye(leg);
    // Checked again because send_bye may already have moved the leg on; a dialogless leg gets no
    // BYE and is ended here.
    if (leg.dialog_state == dialog_phase::confirmed) leg.set_dialog_state(dialog_phase::terminated);
  }
  if (sip_setting_on(sid::terminate_subscribers_on_reboot)) {
    end_subscriptions();
    terminate_dialog_subscribers_probation();
  }
  // Comes after the BYEs and the end of the subscriptions, so these still go out while the
  // identities are registered.
  unregister_all(false, false);
  const int delay = sip_setting(sid::sip_shutdown_timeout).to_int(0);
  // An installed hook takes the place of the host's reboot; only one of the two runs.
  if (reboot_hook != nullptr) reboot_hook(delay, reset);
  else host().reboot(delay, reset);
}

void sip::delete_idle_connections() {
  for (auto it = connections.begin(); it.valid();) {
    connection& leg = *it;
    ++it;
    // A running timer already takes care of such a leg, so the sweep leaves it alone.
    if ((leg.cbi || leg.terminated) && leg.timer.running()) {
      SIP_LOG(9, "SIP: connection %i/%s scheduled to be deleted\n", leg.id, leg.sip_call_id.c_str());
      continue;
    }
    if (leg.remote_ice && !leg.check_phase_over) {
      // Checks still running (the offered state).
      SIP_LOG(9, "SIP: connection %i/%s is in offered state\n", leg.id, leg.sip_call_id.c_str());
      continue;
    }
    // CSTA legs are not removed by this sweep, however idle they are.
    if (leg.content_type == "application/csta+xml") continue;
    SIP_LOG(9, "SIP: connection %i/%s will be deleted by timer\n", leg.id, leg.sip_call_id.c_str());
    // Stopped first, so that the timer cannot fire for a leg already marked for deletion.
    leg.timer.stop();
    mark_for_deletion(leg, true);
  }
}

void sip::register_identities(const str& first, bool force, bool flag) {
  // An empty text means all identities, 0 to 11; "3" means only identity 3, and a number outside
  // the range does nothing.
  const int start = first.empty() ? 0 : first.to_int(0);
  if (start < 0 || start >= 12) return;
  const int last = first.empty() ? 11 : start;
  // Read once, so that all identities of this run are judged by the same answer.
  const bool ntp_time = host().network_time_known();
  for (int i = start; i <= last; ++i) {
    registration& reg = registrations[i];
    if (!sip_array_setting_on(aid::user_active, i + 1)) {
      unregister_identity(i, false, 0);
      reg.status_text = str("Inactive");
      reg.inactive = 1;
      reg.stop_timers(false);
      update_registrar_state(i);
    } else if (!sip_array_setting_on(aid::user_wait_for_ntp_before_register, i + 1) || ntp_time) {
      reg.status_text = str();
      reg.inactive = 0;
      register_identity(i, force, flag);
    } else {
      // The time is not there yet: on_time_synchronised registers the
      // identity once it comes.
      host().call_on_network_time(&sip::on_time_synchronised, this, str(flag ? "true" : "false"));
      events().raise(&call_events::InterfaceWaitingOnNtp);
    }
  }
}

void sip::register_identities(int first_index, bool force, bool flag) {
  // A negative index starts at 0, and 12 or more does nothing. Each identity goes through the
  // single form above with its own active and NTP checks.
  for (int i = first_index < 0 ? 0 : first_index; i < 12; ++i) register_identities(str(i, 0), force, flag);
}

void sip::on_time_synchronised(void* stack, int, const str&, const str& key) {
  // The stack pointer is the `this` handed over when the wait was set up, so the object must still
  // exist when the time arrives.
  sip* s = static_cast<sip*>(stack);
  for (int i = 0; i < 12; ++i)
    if (s->sip_array_setting_on(aid::user_active, i + 1) &&
        s->sip_array_setting_on(aid::user_wait_for_ntp_before_register, i + 1))
      s->register_identities(str(i, 0), false, key == "true" || key == "on" || key == "1");
}
