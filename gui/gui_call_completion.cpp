// Call completion: a dialog subscription watches a busy or unanswered
// party, and the Call_completion screen offers to call it back once it
// is free.

#include "core/log.h"
#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

const char* const kPurpose = "call-completion";
constexpr int kToneAlert = 17;
constexpr int kAnyDevice = 3;

}  // namespace

void gui_object::call_completion_subscribe(const str& uri) {
  select_identity_for_address(str());
  log_printf(LOG_INFO, LOG_MOD_GUI, "Subscribe for call completion on %s\n", cc_subscription_id.c_str());
  if (!cc_pending_remote.empty() && uri.equals(cc_pending_remote, false)) {
    if (!cc_subscription_id.empty()) links_.sip.stop_dialog_subscription(cc_subscription_id, str(kPurpose));
    cc_remote = cc_uri = uri;
    cc_subscription_id = cc_pending_id;
    cc_remote_state = cc_pending_state;
    cc_offered = cc_remote_idle = cc_available = cc_pending_remote_idle;
    cc_subscribed = 0;
    cc_pending_remote.clear();
    cc_pending_id.clear();
    cc_pending_state.clear();
    cc_pending_remote_idle = cc_pending_enabled = 0;
    return;
  }
  cc_remote = cc_uri = uri;
  ++cc_counter;
  cc_subscription_id = str(cc_counter, 0);
  links_.sip.subscribe_dialog_state(cc_subscription_id, uri, str(kPurpose), current_identity(), false, false, str(),
                                    SubscriptionKey());
  cc_remote_state = "idle";
  cc_offered = cc_remote_idle = cc_available = cc_subscribed = 0;
  call_completion_clear();
}

void gui_object::call_completion_unsubscribe() {
  if (!cc_subscription_id.empty()) links_.sip.stop_dialog_subscription(cc_subscription_id, str(kPurpose));
  cc_offered = cc_remote_idle = cc_waiting = 0;
  cc_available = cc_subscribed = 0;
  cc_subscription_id.clear();
  cc_remote.clear();
  cc_uri.clear();
  cc_remote_state.clear();
}

// The user takes up the offer: the request outlives the calls that come
// and go, and the idle phone keeps it.
void gui_object::call_completion_wait() { cc_waiting = cc_subscribed = 1; }

// A remote hang-up or forced idle drops a call-completion request whose
// offer the user has not taken up.
void gui_object::end_unaccepted_call_completion() {
  if (!cc_subscription_id.empty() && cc_waiting == 0) call_completion_unsubscribe();
}

void gui_object::call_completion_clear() {
  if (!cc_pending_id.empty()) links_.sip.stop_dialog_subscription(cc_pending_id, str(kPurpose));
  cc_pending_remote.clear();
  cc_pending_id.clear();
  cc_pending_state.clear();
  cc_pending_remote_idle = cc_pending_enabled = 0;
}

void gui_object::if_dialog(const str& name, const str& state_text, const str& entity) {
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_dialog(%s, %s, %s)\n", name.c_str(), state_text.c_str(), entity.c_str());
  const bool talking = state_text.equals(str("talking"), false);
  const bool idle = state_text.equals(str("idle"), false);
  const bool p2p = setting_bool(sid::peer_to_peer_cc);
  if (!cc_subscription_id.empty() && name == cc_subscription_id) {
    if ((talking || idle) && !state_text.equals(cc_remote_state, false)) {
      if (p2p && idle && cc_remote_state.equals(str("ringing"), false)) {
        cc_remote_state = state_text;
        return;
      }
      cc_remote_state = state_text;
      if (idle) {
        cc_remote_idle = 1;
        if (state == gui_state::call_completion) DisplayState(false, false);
        else goto_state(gui_state::call_completion);
        return;
      }
      cc_remote_idle = 0;
      DisplayState(false, false);
    }
    if ((state == gui_state::calling || state == gui_state::terminated) && setting_bool(sid::call_completion) &&
        cc_offered == 0) {
      cc_offered = cc_available = 1;
      DisplayState(false, false);
    }
    return;
  }
  if (!cc_pending_id.empty() && name == cc_pending_id) {
    if ((talking || idle) && !state_text.equals(cc_pending_state, false)) {
      const bool stop = p2p && idle && cc_pending_state.equals(str("ringing"), false);
      cc_pending_state = state_text;
      if (stop) return;
      cc_pending_remote_idle = idle ? 1 : 0;
    }
    cc_pending_enabled = setting_bool(sid::call_completion) ? 1 : 0;
  }
}

// ---- the Call_completion screen -----------------------------------------------------

void gui_object::enter_on_call_completion() {}
void gui_object::leave_call_completion() {}
void gui_object::user_input_on_call_completion() {}

void gui_object::display_on_call_completion(bool) {
  str remote = format_remote_identity(cc_remote);
  const int keys[4] = {0, 0, fkey_enum::cancel, fkey_enum::ok};
  if (cc_remote_idle != 0) {
    draw_text_page(false, get_text(606), get_text(610) + remote + "?", keys);
    canvas.Flush(*this, true);
    set_synth_mode(kToneAlert, audio_device, false);
  } else {
    draw_text_page(false, get_text(606), get_text(609) + remote, keys);
    canvas.Flush(*this, true);
  }
  set_display_light(cc_remote_idle != 0 ? blinking : temporarily_on);
}

void gui_object::call_completion_call(int device) {
  str uri = cc_remote;
  call_completion_unsubscribe();
  start_call(uri, usable_identity_address(), device, str(), str("hold"));
}

bool gui_object::key_on_call_completion(const str& key) {
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL", "ONHOOK", "CLEAR"})) {
    call_completion_unsubscribe();
    goto_best_state(false);
    return false;
  }
  if (key_is_one_of(key, {"ENTER", "F_OK"})) {
    if (cc_remote_idle == 0) {
      call_completion_wait();
      goto_best_state(false);
    } else {
      call_completion_call(kAnyDevice);
    }
    return false;
  }
  if (key_is_one_of(key, {"RIGHT", "LEFT", "MENU"})) return false;
  if (key_is_one_of(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    int answer = redial_audio_key_result(key);
    if (answer == 1) return key_on_call_completion(str("CANCEL"));
    if (answer != 0 && cc_remote_idle != 0) call_completion_call(audio_device_of_key(key));
    return false;
  }
  if (is_dial_char(key)) {
    if (cc_remote_idle != 0) return false;
    call_completion_wait();
    new_call_with_key(key);
    return false;
  }
  if (is_function_key(key)) return false;
  return unhandled_key(key);
}
