// Call completion: a dialog subscription watches a busy or unanswered
// party, and the Call_completion screen offers to call it back once it
// is free.

#include "core/log.h"
#include "core/records.h"
#include "gui/base/dial_key.h"
#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

// Keeps one watch on a party's dialog state and turns its reports into an offer to call back.
// Subscribing either starts a new watch or takes over a pending one, and if_dialog then matches
// each report to the current or the pending id. A change to idle opens or redraws the screen,
// whose keys call the party, keep waiting or end the watch. The marks and the cc_ fields are
// shared by all these steps, and cc_remote_idle decides both what the screen shows and what its
// keys do.
constexpr int kToneAlert = 17;
// The purpose of the stack's dialog subscription that watches the party.
const char* const kCallCompletionPurpose = "call-completion";

}  // namespace

void gui_call_features::call_completion_subscribe(const str& uri) {
  identities_.select_identity_for_address(str());
  log_printf(LOG_INFO, LOG_MOD_GUI, "Subscribe for call completion on %s\n", marks_.cc_subscription_id.c_str());
  // One watch at a time: the one it replaces stops.
  if (!marks_.cc_subscription_id.empty()) stop_call_completion(marks_.cc_subscription_id);
  // A pending watch on the same party is promoted, with the state it has gathered so far. Its id
  // is cleared below without stopping it, because the stack's subscription lives on under
  // cc_subscription_id.
  if (!cc_pending_remote.empty() && uri.equals(cc_pending_remote, false)) {
    marks_.cc_remote = uri;
    marks_.cc_uri = uri;
    marks_.cc_subscription_id = marks_.cc_pending_id;
    cc_remote_state = cc_pending_state;
    // A party already known to be idle counts as offered, so if_dialog does not raise the offer a
    // second time.
    marks_.cc_offered = cc_remote_idle = cc_pending_remote_idle;
    marks_.cc_available = cc_pending_remote_idle;
    cc_subscribed = 0;
    cc_pending_remote.clear();
    marks_.cc_pending_id.clear();
    cc_pending_state.clear();
    cc_pending_remote_idle = cc_pending_enabled = 0;
    return;
  }
  marks_.cc_remote = uri;
  marks_.cc_uri = uri;
  // Each new watch gets its own number as id, the first being 1001 as the counter starts at 1000.
  // A late report for a replaced watch then matches no current id and is ignored.
  ++cc_counter;
  marks_.cc_subscription_id = str(cc_counter, 0);
  services_.sip.subscribe_dialog_state(marks_.cc_subscription_id, uri, str(kCallCompletionPurpose),
                                       services_.settings.current_identity(), false, false, str(), SubscriptionKey());
  // Idle is the assumed starting state, so a first idle report is no change and opens no screen.
  // Talking followed by idle does.
  cc_remote_state = "idle";
  marks_.cc_offered = cc_remote_idle = 0;
  marks_.cc_available = 0;
  cc_subscribed = 0;
  // A pending watch on another party is of no more use here, so it is stopped as well as
  // forgotten.
  call_completion_clear();
}

void gui_call_features::stop_call_completion(const str& id) {
  services_.sip.stop_dialog_subscription(id, str(kCallCompletionPurpose));
}

void gui_call_features::call_completion_unsubscribe() {
  // The stack is told first, while the id is still there; the lines below erase it along with the
  // party. With no watch running this only resets the fields.
  if (!marks_.cc_subscription_id.empty()) stop_call_completion(marks_.cc_subscription_id);
  marks_.cc_offered = cc_remote_idle = marks_.cc_waiting = 0;
  marks_.cc_available = 0;
  cc_subscribed = 0;
  marks_.cc_subscription_id.clear();
  marks_.cc_remote.clear();
  marks_.cc_uri.clear();
  cc_remote_state.clear();
}

// The user takes up the offer: the request outlives the calls that come
// and go, and the idle phone keeps it.
void gui_call_features::call_completion_wait() {
  marks_.cc_waiting = 1;
  cc_subscribed = 1;
}

// A remote hang-up or forced idle drops a call-completion request whose
// offer the user has not taken up.
void gui_call_features::end_unaccepted_call_completion() {
  if (!marks_.cc_subscription_id.empty() && marks_.cc_waiting == 0) call_completion_unsubscribe();
}

void gui_call_features::call_completion_clear() {
  if (!marks_.cc_pending_id.empty()) stop_call_completion(marks_.cc_pending_id);
  cc_pending_remote.clear();
  marks_.cc_pending_id.clear();
  cc_pending_state.clear();
  cc_pending_remote_idle = cc_pending_enabled = 0;
}

void gui_call_features::if_dialog(const str& name, const str& state_text, const str& entity) {
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_dialog(%s, %s, %s)\n", name.c_str(), state_text.c_str(), entity.c_str());
  const bool talking = state_text.equals(str("talking"), false);
  const bool idle = state_text.equals(str("idle"), false);
  const bool p2p = services_.settings.setting_bool(sid::peer_to_peer_cc, -1);
  // An empty id means no watch, so the check for empty keeps a report with an empty name from
  // matching.
  if (!marks_.cc_subscription_id.empty() && name == marks_.cc_subscription_id) {
    if ((talking || idle) && !state_text.equals(cc_remote_state, false)) {
      if (p2p && idle && cc_remote_state.equals(str("ringing"), false)) {
        cc_remote_state = state_text;
        return;
      }
      cc_remote_state = state_text;
      if (idle) {
        // Set before the screen is drawn or entered, since display_on_call_completion picks its
        // text, tone and light by this flag.
        cc_remote_idle = 1;
        if (machine_.state == gui_state::call_completion) machine_.DisplayState(false, false);
        else machine_.goto_state(gui_state::call_completion);
        return;
      }
      // The party is busy again, so a screen that offered the call must return to its waiting
      // text. Control then goes on to the offer check below.
      cc_remote_idle = 0;
      machine_.DisplayState(false, false);
    }
    const bool calling_or_ended = machine_.state == gui_state::calling || machine_.state == gui_state::terminated;
    // Any report for the watch can raise the offer while the call is being set up or has just
    // ended, even one without a state change. cc_offered limits this to once per watch.
    if (calling_or_ended && services_.settings.setting_bool(sid::call_completion, -1) && marks_.cc_offered == 0) {
      marks_.cc_offered = 1;
      marks_.cc_available = 1;
      machine_.DisplayState(false, false);
    }
    return;
  }
  // Reports for the pending watch are only recorded, with no screen change;
  // call_completion_subscribe takes the values over if the same party is chosen.
  if (!marks_.cc_pending_id.empty() && name == marks_.cc_pending_id) {
    if ((talking || idle) && !state_text.equals(cc_pending_state, false)) {
      const bool stop = p2p && idle && cc_pending_state.equals(str("ringing"), false);
      cc_pending_state = state_text;
      if (stop) return;
      cc_pending_remote_idle = idle ? 1 : 0;
    }
    cc_pending_enabled = services_.settings.setting_bool(sid::call_completion, -1) ? 1 : 0;
  }
}


// ---- the Call_completion screen -----------------------------------------------------

void gui_call_features::display_on_call_completion() {
  str remote = format_remote_identity(marks_.cc_remote);
  // A free party gives a question, the alert tone and a blinking light; otherwise the page only
  // names the party being watched.
  if (cc_remote_idle != 0) {
    show_cancel_page(get_text(606), get_text(610) + remote + "?", true);
    calls_.set_tone(kToneAlert);
  } else {
    show_cancel_page(get_text(606), get_text(609) + remote, true);
  }
  display_.set_display_light(cc_remote_idle != 0 ? gui_display::blinking : gui_display::temporarily_on);
}

void gui_call_features::call_completion_call(int device) {
  // The address is copied because unsubscribing clears cc_remote, which would leave nothing to
  // dial.
  str uri = marks_.cc_remote;
  call_completion_unsubscribe();
  start_call(uri, identities_.usable_identity_address(), device, str(), str("hold"));
}

bool gui_call_features::key_on_call_completion(const str& key) {
  if (key_is(key, {"CANCEL", "F_CANCEL", "ONHOOK", "CLEAR"})) {
    call_completion_unsubscribe();
    machine_.goto_best_state(false);
    return false;
  }
  if (key_is(key, {"ENTER", "F_OK"})) {
    // While the party is busy, OK accepts the wait and leaves the screen with the watch running.
    // Once it is free, OK dials and the watch ends.
    if (cc_remote_idle == 0) {
      call_completion_wait();
      machine_.goto_best_state(false);
    } else {
      call_completion_call(kAnyDevice);
    }
    return false;
  }
  if (key_is(key, {"RIGHT", "LEFT", "MENU"})) return false;
  if (key_is(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    // Answer 1 acts as Cancel and 0 leaves the key without effect here. With 2 the key dials on
    // its own device, but only if the party is free.
    int answer = redial_audio_key_result(key);
    if (answer == 1) return key_on_call_completion(str("CANCEL"));
    if (answer != 0 && cc_remote_idle != 0) call_completion_call(audio_device_of_dial_key(key));
    return false;
  }
  if (gui_edit::is_dial_char(key)) {
    // Typing a digit while the party is busy accepts the wait first, so that the watch outlasts
    // the new call, and then begins the number. While the offer to call stands, digits are
    // ignored.
    if (cc_remote_idle != 0) return false;
    call_completion_wait();
    new_call_with_key(key);
    return false;
  }
  if (keys_.is_function_key(key)) return false;
  return keys_.unhandled_key(key);
}
