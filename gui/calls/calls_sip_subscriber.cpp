#include "gui/calls/calls_sip_subscriber.h"

#include "gui/calls/calls.h"
#include "sip/message/from_to_spec.h"

namespace {

str sender_text(const from_to_spec& sender) {
  if (sender.address.empty()) return sender.display;
  if (sender.display.empty()) return sender.address;
  return sender.display + " " + sender.address;
}

}  // namespace

calls_sip_subscriber::calls_sip_subscriber(gui_calls& calls, call_event_list& events)
    : calls_(calls), registration_(events, *this) {}

// ---- Reports that drive the call screens ------------------------------------------

void calls_sip_subscriber::if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                                   const str& picture, const str& identity_text, const str& reply_number,
                                   int security_flags, const str& request_uri, const str& alert_by_url, int intercom,
                                   int redirection, const list<str>& history_info, const str& subject,
                                   const str& call_center) {
  calls_.if_ring(incoming_call{call_id, remote_ice, caller, other_party, picture, identity_text, reply_number,
                               security_flags, request_uri, alert_by_url, intercom, redirection, history_info, subject,
                               call_center});
}
void calls_sip_subscriber::if_ring_ice_ok(const str& call_id) { calls_.if_ring_ice_ok(call_id); }
void calls_sip_subscriber::SipReportsEndOfIncomingCall(const str& call_id, const str& status, const str& reason,
                                                       const str& taken_by, int code) {
  calls_.SipReportsEndOfIncomingCall(call_id, status, reason, taken_by, code);
}
void calls_sip_subscriber::if_ringing(const str& call_id, const str& progress, const str& picture, int security_flags) {
  calls_.if_ringing(call_id, progress, picture, security_flags);
}
void calls_sip_subscriber::if_early_media(const str& call_id) { calls_.if_early_media(call_id); }
void calls_sip_subscriber::if_connected(const str& call_id, int security_flags, int announce) {
  calls_.if_connected(call_id, security_flags, announce);
}
void calls_sip_subscriber::if_busy(const str& call_id, const str& reason, const str& detail) {
  calls_.if_busy(call_id, reason, detail);
}
void calls_sip_subscriber::if_unreach(const str& call_id, const str& reason, const str& detail) {
  calls_.if_unreach(call_id, reason, detail);
}

// ---- Call reports ------------------------------------------------------------------

void calls_sip_subscriber::if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi,
                                                 const str&) {
  calls_.if_incoming_call_info(call_id, answer_after_text, cwi);
}
void calls_sip_subscriber::if_alert_info(const str& alert_uri, const str& info) {
  calls_.if_alert_info(alert_uri, info);
}
void calls_sip_subscriber::if_call_failed(const str& call_id, const str& kind) { calls_.if_call_failed(call_id, kind); }
void calls_sip_subscriber::if_call_changed(const str&) { calls_.if_call_changed(); }
void calls_sip_subscriber::if_call_finished(const str& call_id) { calls_.if_call_finished(call_id); }

// ---- Hold reports ------------------------------------------------------------------

void calls_sip_subscriber::if_hold(const str& call_id) { calls_.if_hold(call_id); }
void calls_sip_subscriber::if_talkagain(const str& call_id, int security_flags) {
  calls_.if_talkagain(call_id, security_flags);
}
void calls_sip_subscriber::if_hold_reject(const str& call_id, int code) { calls_.if_hold_reject(call_id, code); }
void calls_sip_subscriber::InterfaceRetrieveRejected(const str& call_id, int code) {
  calls_.InterfaceRetrieveRejected(call_id, code);
}
void calls_sip_subscriber::if_talk_hold_event(const str& call_id, const str& event) {
  calls_.if_talk_hold_event(call_id, event);
}

// ---- Texts beside the call progress ----------------------------------------------

void calls_sip_subscriber::if_set_channel_text(const str& call_id, const str& text) {
  calls_.if_set_channel_text(call_id, text);
}
void calls_sip_subscriber::reset_channel_text(const str& call_id) { calls_.reset_channel_text(call_id); }
void calls_sip_subscriber::drop_first_channel_contact(const str& call_id) {
  calls_.drop_first_channel_contact(call_id);
}
void calls_sip_subscriber::if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                              const str& body, const from_to_spec& sender, const str& sip_call_id) {
  calls_.if_desktop_message(identity, content_type, encoding, body, sender_text(sender), sip_call_id);
}
void calls_sip_subscriber::if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) {
  calls_.if_call_waiting_info(caller, sip_call_id, tone);
}
