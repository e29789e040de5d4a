// Call completion: a dialog subscription watches a busy or unanswered
// party, and the Call_completion screen offers to call it back once it
// is free.

#include "core/log.h"
#include "gui/call_features/call_features.h"

void gui_call_features::call_completion_subscribe(const str& uri) {
  host_.select_default_identity();
  log_printf(LOG_INFO, LOG_MOD_GUI, "Subscribe for call completion on %s\n", cc_subscription_id.c_str());
  if (!cc_pending_remote.empty() && uri.equals(cc_pending_remote, false)) {
    if (!cc_subscription_id.empty()) host_.stop_call_completion(cc_subscription_id);
    cc_remote = uri;
    host_.set_offer_uri(uri);
    cc_subscription_id = cc_pending_id;
    cc_remote_state = cc_pending_state;
    cc_offered = cc_remote_idle = cc_pending_remote_idle;
    host_.set_offer_available(cc_pending_remote_idle);
    host_.set_offer_subscribed(0);
    cc_pending_remote.clear();
    cc_pending_id.clear();
    cc_pending_state.clear();
    cc_pending_remote_idle = cc_pending_enabled = 0;
    return;
  }
  cc_remote = uri;
  host_.set_offer_uri(uri);
  ++cc_counter;
  cc_subscription_id = str(cc_counter, 0);
  host_.subscribe_call_completion(cc_subscription_id, uri, host_.current_identity());
  cc_remote_state = "idle";
  cc_offered = cc_remote_idle = 0;
  host_.set_offer_available(0);
  host_.set_offer_subscribed(0);
  call_completion_clear();
}

void gui_call_features::call_completion_unsubscribe() {
  if (!cc_subscription_id.empty()) host_.stop_call_completion(cc_subscription_id);
  cc_offered = cc_remote_idle = cc_waiting = 0;
  host_.set_offer_available(0);
  host_.set_offer_subscribed(0);
  cc_subscription_id.clear();
  cc_remote.clear();
  host_.set_offer_uri(str());
  cc_remote_state.clear();
}

// The user takes up the offer: the request outlives the calls that come
// and go, and the idle phone keeps it.
void gui_call_features::call_completion_wait() {
  cc_waiting = 1;
  host_.set_offer_subscribed(1);
}

// A remote hang-up or forced idle drops a call-completion request whose
// offer the user has not taken up.
void gui_call_features::end_unaccepted_call_completion() {
  if (!cc_subscription_id.empty() && cc_waiting == 0) call_completion_unsubscribe();
}

void gui_call_features::call_completion_clear() {
  if (!cc_pending_id.empty()) host_.stop_call_completion(cc_pending_id);
  cc_pending_remote.clear();
  cc_pending_id.clear();
  cc_pending_state.clear();
  cc_pending_remote_idle = cc_pending_enabled = 0;
}

void gui_call_features::if_dialog(const str& name, const str& state_text, const str& entity) {
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_dialog(%s, %s, %s)\n", name.c_str(), state_text.c_str(), entity.c_str());
  const bool talking = state_text.equals(str("talking"), false);
  const bool idle = state_text.equals(str("idle"), false);
  const bool p2p = host_.setting_bool(sid::peer_to_peer_cc, -1);
  if (!cc_subscription_id.empty() && name == cc_subscription_id) {
    if ((talking || idle) && !state_text.equals(cc_remote_state, false)) {
      if (p2p && idle && cc_remote_state.equals(str("ringing"), false)) {
        cc_remote_state = state_text;
        return;
      }
      cc_remote_state = state_text;
      if (idle) {
        cc_remote_idle = 1;
        if (host_.on_call_completion_screen()) host_.redraw();
        else host_.open_call_completion_screen();
        return;
      }
      cc_remote_idle = 0;
      host_.redraw();
    }
    if (host_.on_calling_or_ended_screen() && host_.setting_bool(sid::call_completion, -1) && cc_offered == 0) {
      cc_offered = 1;
      host_.set_offer_available(1);
      host_.redraw();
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
    cc_pending_enabled = host_.setting_bool(sid::call_completion, -1) ? 1 : 0;
  }
}

