// The Idle state: its handlers and the work deferred until the phone is
// idle.

#include "contacts/contact_manager_registry.h"
#include "contacts/mwi.h"
#include "contacts/ocip_client.h"
#include "core/log.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kSynthOff = 0;
constexpr int kSynthMessageWaiting = 15;

}  // namespace

// ---- State handlers ---------------------------------------------------------

void gui_object::user_input_on_idle() {}

// ---- The idle screen --------------------------------------------------------

bool gui_object::settings_loaded() const { return store_ != nullptr && store_->finished != 0; }

void gui_object::mwi_indication() {
  if (!is_idle_state()) return;
  // New messages of the active identity sound once; without waiting
  // messages the synthesizer rests unless paging plays.
  Mwi& mwi = links_.mwi;
  const int i = current_identity();
  if (has_new_messages()) {
    set_synth_mode(mwi.GetAlert(i) ? kSynthMessageWaiting : kSynthOff, audio_device, false);
  } else if (mcpa_active == 0) {
    mwi_reminder_timer.stop();
    set_synth_mode(kSynthOff, audio_device, false);
  }
  mwi.SetAlert(i, 0);
}

// The call lists' counter: the sum over the identities, or the active
// identity's count; a reset clears the counts it is made of.
void gui_object::update_missed_calls_counter(int reset) {
  if (setting_bool(sid::global_missed_counter)) {
    call_lists.ResetMissedCounter();
    int sum = 0;
    for (identity_state& id : identities) {
      if (reset != 0) {
        id.missed_calls = 0;
        continue;
      }
      sum += id.missed_calls;
      call_lists.SetMissedCounter(sum);
    }
    return;
  }
  int active = setting(sid::active_line).to_int(0);
  if (active < 1 || active > kIdentities) return;
  if (reset == 0) {
    call_lists.SetMissedCounter(identities[active - 1].missed_calls);
    return;
  }
  call_lists.ResetMissedCounter();
  identities[active - 1].missed_calls = 0;
}

void gui_object::TodosWhenPhoneTurnsIdle() {
  if (logon_wizard_enabled != 0 && logon_page_shown) {
    logon_page_shown = false;
    if (store_ != nullptr) store_->notify_identities();
  }
  reset_call_scratch_state();
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, setting(sid::active_line));
  remote_party.clear();
  screens_.arm_auto_logoff();
  hash_hold_timer.stop();
  push_web_call_status(str("CLOSED"), str(), str(), str(), str());
  // A request the user never took up and whose party is not free is dropped.
  if (!cc_uri.empty() && cc_subscribed == 0 && cc_remote_idle == 0) call_completion_unsubscribe();
  set_synth_mode(kSynthOff, audio_device, true);
  if (should_goto_monitor_state()) mwi_indication();
  links_.sip.delete_idle_connections();
  mb_clear_contexts();
  settings_screen_open = false;
  start_keyboard_lock_timer();
  recover_ocip_directory();
  // A settings reload the server asked for during calls runs now.
  if (settings_sync_pending != 0 && channels.empty()) load_settings_now();
}

// What the last call left behind, cleared before the phone rests.
void gui_object::reset_call_scratch_state() {
  alert_info_uri.clear();
  alert_info_param.clear();
  alert_info.clear();
  conference_mode = 0;
  edit_buffer.clear();
  edit_cursor = 0;
  last_function_key.clear();
  muted = 0;
  early_media = 0;
  // A failed bind is retried by the next search on a fresh connection.
  ContactManagerRegistry::CloseLdapConnection();
  park_pending = 0;
  cwi_allowed = true;
  select_default_audio_device();
}

void gui_object::start_keyboard_lock_timer() {
  if (keyboard_lock_timer.armed() || !setting_bool(sid::enable_keyboard_lock) || setting_bool(sid::keyboard_lock))
    return;
  int secs = setting(sid::keyboard_lock_timeout).to_int(0);
  if (secs <= 0) return;
  unsigned limited = timeout_limit_secs(static_cast<unsigned>(secs));
  TIMEOUT_START(keyboard_lock_timer, static_cast<int>(limited * 1000u), keyboard_lock_timeout, 0, this,
                reinterpret_cast<void*>(static_cast<intptr_t>(secs)));
}

// The OCI-P directory alternates between logged in and connecting on each
// turn to idle, so a directory whose login failed tries again.
void gui_object::recover_ocip_directory() {
  ocip_client* ocip = links_.contacts.OcipDirectory();
  if (ocip == nullptr || !ocip->is_configured()) return;
  if (ocip->is_connected() != 0) ocip->close();
  else ocip->connect_to_server();
}
