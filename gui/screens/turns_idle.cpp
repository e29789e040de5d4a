// The Idle state's input, the work deferred until the phone is idle, the
// message-waiting tone and the call lists' missed-call counter.

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/mwi.h"
#include "contacts/ocip_client.h"
#include "gui/base/gui_records.h"
#include "gui/screens/screens.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kSynthOff = 0;
constexpr int kSynthMessageWaiting = 15;

}  // namespace

void gui_screens::user_input_on_idle() {}

bool gui_screens::settings_loaded() const {
  settings* store = settings_.store();
  return store != nullptr && store->finished != 0;
}

void gui_screens::mwi_indication() {
  if (!machine_.is_idle_state()) return;
  // New messages of the active identity sound once; without waiting
  // messages the synthesizer rests unless paging plays.
  Mwi& mwi = services_.mwi;
  const int i = identities_.current_identity();
  if (has_new_messages()) {
    play_tone(mwi.GetAlert(i) ? kSynthMessageWaiting : kSynthOff);
  } else if (audio_.mcpa_active == 0) {
    audio_.mwi_reminder_timer.stop();
    play_tone(kSynthOff);
  }
  mwi.SetAlert(i, 0);
}

// The call lists' counter: the sum over the identities, or the active
// identity's count; a reset clears the counts it is made of.
void gui_screens::update_missed_calls_counter(int reset) {
  if (setting_bool(sid::global_missed_counter)) {
    call_lists_.ResetMissedCounter();
    int sum = 0;
    for (int i = 0; i < kIdentities; i++) {
      identity_state& id = identities_.identities[i];
      if (reset != 0) {
        id.missed_calls = 0;
        continue;
      }
      sum += id.missed_calls;
      call_lists_.SetMissedCounter(sum);
    }
    return;
  }
  int active = setting(sid::active_line).to_int(0);
  if (active < 1 || active > kIdentities) return;
  identity_state& id = identities_.identities[active - 1];
  if (reset == 0) {
    call_lists_.SetMissedCounter(id.missed_calls);
    return;
  }
  call_lists_.ResetMissedCounter();
  id.missed_calls = 0;
}

void gui_screens::when_phone_turns_idle() {
  settings* store = settings_.store();
  if (logon_wizard_enabled != 0 && logon_page_shown) {
    logon_page_shown = false;
    if (store != nullptr) store->notify_identities();
  }
  reset_call_scratch_state();
  if (store != nullptr) store->set_value(sid::outgoing_identity, setting(sid::active_line));
  calls_.remote_party.clear();
  arm_auto_logoff();
  keys_.hash_hold_timer.stop();
  web_push_.push_web_call_status(str("CLOSED"), str(), str(), str(), str());
  // A request the user never took up and whose party is not free is dropped.
  if (!calls_.marks.cc_uri.empty() && features_.cc_subscribed == 0 &&
      features_.cc_remote_idle == 0)
    features_.call_completion_unsubscribe();
  play_tone_now(kSynthOff);
  if (features_.should_goto_monitor_state()) mwi_indication();
  services_.sip.delete_idle_connections();
  documents_.clear();
  settings_screen_open = false;
  start_keyboard_lock_timer();
  recover_ocip_directory();
  // A settings reload the server asked for during calls runs now.
  if (settings_sync_pending != 0 && calls_.channels.empty()) identities_.load_settings_now();
}

// What the last call left behind, cleared before the phone rests.
void gui_screens::reset_call_scratch_state() {
  calls_.alert_info_uri.clear();
  calls_.alert_info_param.clear();
  calls_.alert_info.clear();
  features_.conference_mode = 0;
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
  calls_.muted = 0;
  calls_.early_media = 0;
  calls_.marks.park_pending = 0;
  calls_.cwi_allowed = true;
  last_function_key.clear();
  // A failed bind is retried by the next search on a fresh connection.
  services_.contacts.CloseLdapConnection();
  audio_.select_default_audio_device();
}

void gui_screens::start_keyboard_lock_timer() {
  if (keys_.keyboard_lock_timer.armed() || !setting_bool(sid::enable_keyboard_lock) || setting_bool(sid::keyboard_lock))
    return;
  int secs = setting(sid::keyboard_lock_timeout).to_int(0);
  if (secs <= 0) return;
  unsigned limited = timeout_limit_secs(static_cast<unsigned>(secs));
  TIMEOUT_START(keys_.keyboard_lock_timer, static_cast<int>(limited * 1000u), gui_keys::keyboard_lock_due, 0, &keys_,
                reinterpret_cast<void*>(static_cast<intptr_t>(secs)));
}

// The OCI-P directory alternates between logged in and connecting on each
// turn to idle, so a directory whose login failed tries again.
void gui_screens::recover_ocip_directory() {
  ocip_client* ocip = services_.contacts.OcipDirectory();
  if (ocip == nullptr || !ocip->is_configured()) return;
  if (ocip->is_connected() != 0) ocip->close();
  else ocip->connect_to_server();
}
