// The GUI's calls: the listener that answers gui_calls and its channels,
// and the channel members of gui_object, which forward to the component.

#include "gui/gui_calls.h"

#include "contacts/call_lists.h"
#include "contacts/mwi.h"
#include "core/log.h"
#include "gui/gui_object.h"
#include "device/media_interface.h"
#include "sip/message/from_to_spec.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"

// ---- The listener ----------------------------------------------------------------

void gui_calls_listener::ring_time_over() { gui_.on_key(str("CANCEL")); }
void gui_calls_listener::message_to_show(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Channels ----------------------------------------------------------------

gui_object::channel_iterator gui_object::allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                                          const str& local_uri, int identity) {
  return calls_.allocate_channel(id, incoming, line_key, remote_uri, local_uri, identity);
}
void gui_object::delete_channel(channel_iterator channel, int reason) { calls_.delete_channel(channel, reason); }

gui_object::channel_iterator gui_object::find_channel(const list<int>& states, bool reverse, bool negate) {
  return calls_.find_channel(states, reverse, negate);
}
gui_object::channel_iterator gui_object::find_channel(call_state_e a) { return calls_.find_channel(a, a, a); }
gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b) {
  return calls_.find_channel(a, b, b);
}
gui_object::channel_iterator gui_object::find_channel_by_id(int id) { return calls_.find_channel_by_id(id); }
line_status* gui_object::find_channel_by_id(const str& id) {
  channel_iterator it = calls_.find_channel_by_id_text(id);
  return it.valid() ? &*it : nullptr;
}
str gui_object::connected_channel_call_id(bool holding_too) { return calls_.connected_channel_call_id(holding_too); }
int gui_object::count_channels(call_state_e state, bool negate) { return calls_.count_channels(state, negate); }
void gui_object::delete_channels(call_state_e state, int reason) { calls_.delete_channels(state, state, reason); }
void gui_object::delete_channels(call_state_e a, call_state_e b, int reason) { calls_.delete_channels(a, b, reason); }
int gui_object::outgoing_ringback_state() { return calls_.outgoing_ringback_state(); }

// ---- Call control ----------------------------------------------------------------

// ---- Texts beside the call progress ----------------------------------------------

void gui_object::if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                    const str& body, const from_to_spec& sender, const str& sip_call_id) {
  calls_sip_.if_desktop_message(identity, content_type, encoding, body, sender, sip_call_id);
}
// The two texts that are no call's: a message-waiting summary for an
// identity, a pushed minibrowser document.
// A text message is kept for the identity its To names (-2 for none, which
// message waiting refuses); the screen then tells of it.
void gui_object::if_mwi_account(const str& to, const str& from_uri, const str& body) {
  const int identity = identity_for_address(to, false);
  if (identity < 1) {
    links_.mwi.AddMessage(-2, from_uri, body);
    return;
  }
  links_.mwi.AddMessage(identity - 1, from_uri, body);
  DisplayState(false, false);
}
void gui_object::if_xml_notify(const str& body) { MbOpenUrl(body, true, WebUri()); }

// ---- The end-of-call screen ------------------------------------------------------

void gui_object::display_on_terminated(bool) { calls_.display_on_terminated(); }

// ---- The call audio controller ------------------------------------------------

// ---- Call reports ------------------------------------------------------------------

void gui_object::if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi,
                                       const str&) {
  calls_.if_incoming_call_info(call_id, answer_after_text, cwi);
}

// ---- Reports that drive the call screens ------------------------------------------

void gui_object::if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                         const str& picture, const str& identity_text, const str& reply_number, int security_flags,
                         const str& request_uri, const str& alert_by_url, int intercom, int redirection,
                         const list<str>& history_info, const str& subject, const str& call_center) {
  calls_sip_.if_ring(call_id, remote_ice, caller, other_party, picture, identity_text, reply_number, security_flags,
                     request_uri, alert_by_url, intercom, redirection, history_info, subject, call_center);
}
void gui_object::if_connected(const str& call_id, int security_flags, int announce) {
  calls_.if_connected(call_id, security_flags, announce);
}

// ---- The call screens' steps -----------------------------------------------------

// ---- Starting and taking calls ------------------------------------------------------

str gui_object::strip_key_list(const str& text) { return gui_calls::strip_key_list(text); }

// ---- Dialling, answering and holding -------------------------------------------------

void gui_object::dial(int kind, const str& number, const str& local_address, const str& tag, bool redial) {
  calls_.dial(kind, number, local_address, tag, redial);
}
gui_object::channel_iterator gui_object::start_call(const str& target, const str& local_address, int kind,
                                                    const str& extra1, const str& extra2) {
  return calls_.start_call(target, local_address, kind, extra1, extra2);
}
bool gui_object::hold_other_channels(channel_iterator keep) { return calls_.hold_other_channels(keep); }

// ---- The call screens' keys and drawing -------------------------------------------

void gui_object::display_on_calling(bool) { calls_.display_on_calling(); }
void gui_object::display_on_ringing(bool) { calls_.display_on_ringing(); }
void gui_object::hold_all_calls() { calls_.hold_all_calls(); }
void gui_object::display_on_connected(bool) { calls_.display_on_connected(); }
void gui_object::display_on_holding(bool) { calls_.display_on_holding(); }
