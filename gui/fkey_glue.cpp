// The GUI's answers to the function-key definitions, the phone-state
// conditions and the key actions.

#include "gui/fkey_glue.h"

#include "core/sip_text.h"
#include "fkeys/replacement_plan.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "device/media_interface.h"
#include "sip/sip_interface.h"

namespace {

// The call-control results the key actions read.
constexpr int kCallMade = 0;
constexpr int kNoCall = 1;
constexpr int kEmptyNumber = 8;

}  // namespace

str gui_fkey_host::dial_uri(const str& number, int identity_index) {
  return gui_.dialing_component().make_dial_uri(number, static_cast<unsigned>(identity_index), false, true, false);
}

void gui_fkey_host::forget_notify_bodies() {
  gui_.links().sip.forget_notify_bodies();
}

int gui_fkey_host::make_call(const str& device, const str& number) {
  return make_call_with_options(device, number, str(), str());
}

int gui_fkey_host::make_call_with_options(const str& device, const str& number, const str& request_uri,
                                          const str& extra_header) {
  if (number.empty()) return kEmptyNumber;
  // The target becomes a SIP name-address as number entry makes it, for
  // the identity that calls: the To of the INVITE, and its URI the request
  // URI unless the action names one of its own.
  const int caller = gui_.identity_for_address(device, false);
  const unsigned identity =
      static_cast<unsigned>(caller >= 1 ? caller - 1 : gui_.identities_component().current_identity());
  const str to = gui_.dialing_component().make_dial_uri(number, identity, false, true, true);
  str display, uri, params;
  parse_contact(to, display, uri, params, true);
  if (uri.empty()) return kEmptyNumber;
  const str target = request_uri.empty() ? uri : request_uri;
  return gui_.calls_component().call_number(to, device, target, extra_header).valid() ? kCallMade : kNoCall;
}

bool gui_fkey_host::connected_call(int& call_id) {
  gui_calls::channel_iterator c = gui_.calls_component().find_channel(line_status::connected);
  if (!c.valid()) return false;
  call_id = c->id;
  return true;
}

// The GUI sends the digits on the connected calls.
int gui_fkey_host::send_digits(const str& digits, const list<int>&) {
  return gui_.calls_component().send_dtmf_digits(digits);
}

void gui_fkey_host::fetch_action_url(const WebUri& uri) { gui_.fkey_actions_component().post_action_url(uri); }

int gui_fkey_host::call_state_of_name(const str& name) { return line_status::call_state_from_name(name); }

int gui_fkey_host::status_message_of_name(const str& name) {
  const int id = StatusMessageId::FromString(name);
  return StatusMessageId::IsValid(id) ? id : -1;
}

bool gui_fkey_host::has_call_in_states(const list<int>& states) {
  return gui_.calls_component().find_channel(states, false, false).valid();
}

bool gui_fkey_host::has_call() { return !gui_.calls_component().channels.empty(); }

bool gui_fkey_host::call_is_mute() { return gui_.call_features_component().mute_state(); }

bool gui_fkey_host::status_message_shown(int id) {
  const StatusMessageEntry* entry = status_msgs_entry(id);
  return entry != nullptr && status_msg_is_active(id) && !entry->blocked;
}

// ---- The key actions' requests ----
void gui_fkey_actions_listener::logoff_all_requested() {
  gui_screens::unregister_all_identities(&gui_.screens_component(), nullptr);
}
void gui_fkey_actions_listener::confirm_requested(int action) { gui_.screens_component().confirm_action = action; }
void gui_fkey_actions_listener::message_requested(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}
void gui_fkey_actions_listener::decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                                                   const str& action) {
  gui_.show_decision(title, text, yes, no, abort, action);
}
void gui_fkey_actions_listener::conference_mode_set(int mode) { gui_.call_features_component().conference_mode = mode; }
void gui_fkey_actions_listener::pending_conference_finish_requested() {
  gui_.call_features_component().finish_pending_conference();
}
void gui_fkey_actions_listener::deflect_requested(list<line_status>::iterator ringing, const str& target) {
  gui_.call_features_component().deflect_call(ringing, target);
}
void gui_fkey_actions_listener::park_requested(list<line_status>::iterator channel, const str& target) {
  gui_.call_features_component().park_channel_to(channel, target);
}
void gui_fkey_actions_listener::call_completion_unsubscribe_requested() {
  gui_.call_features_component().call_completion_unsubscribe();
}
void gui_fkey_actions_listener::call_attempt_requested(list<line_status>::iterator channel, const str& dial_text,
                                                       const str& local_address, const str& display_name) {
  gui_.dialing_component().call_attempt(channel, dial_text, local_address, display_name);
}
void gui_fkey_actions_listener::guess_completion_cleared() { gui_.dialing_.guess_completion.clear(); }
void gui_fkey_actions_listener::key_document_fetched(const WebUri& uri, const str& tag, int status,
                                                     const str& body) {
  gui_.mb_component().browser.MbOnActionUrl(uri, tag, status, body);
}

// ---- The key actions' questions ----
void gui_fkey_actions_listener::dial_uri(const str& text, int identity, str& uri) {
  uri = gui_.make_dial_uri(text, identity);
}
void gui_fkey_actions_listener::redirect_always_target(int identity, str& target) {
  target = gui_.call_features_component().redirect_always_target(identity);
}
void gui_fkey_actions_listener::redirect_always_active(int identity, bool& active) {
  active = gui_.call_features_component().redirect_always_active(identity);
}
void gui_fkey_actions_listener::redirect_call(const str& call_id, const str& reason, const str& local_uri,
                                              int identity, bool& redirected) {
  redirected = gui_.call_features_component().redirect_call(call_id, reason, local_uri, identity);
}
void gui_fkey_actions_listener::key_on_multicast(const str& key, bool& taken) {
  taken = gui_.call_features_component().key_on_multicast(key);
}
void gui_fkey_actions_listener::blind_transfer_channel(list<line_status>::iterator* channel, const str& target,
                                                       bool& started) {
  started = gui_.call_features_component().blind_transfer_channel(channel, target);
}
void gui_fkey_actions_listener::query_variables_replaced(WebUri& uri) {
  uri = gui_.replace_query_variables(uri, str(), str());
}
