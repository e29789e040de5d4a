// Requests inside a call that neither set up nor end the media: OPTIONS,
// CANCEL, PRACK, UPDATE, NOTIFY and MESSAGE; OPTIONS outside any call;
// REFER outside a dialog; and the responses that no call leg took.

#include "core/log.h"
#include "settings/language.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

str first_field(const str& value) { return get_nth_param(value, 0, ';').trim(); }

bool has_sdp(const sip_message& m) { return !m.body.empty() && m.content_type.trim() == "application/sdp"; }

void set_option_headers(sip_message& r) {
  r.set_header(str("User-Agent"), str(), get_user_agent());
  r.set_header(str("Accept-Language"), str(), str("en"));
  r.set_header(str("Accept"), str(), str("application/sdp"));
}

}  // namespace

// --- OPTIONS ----------------------------------------------------------------------

void sip::send_ok_options(const sip_message& msg) {
  sip_message r(0, msg.from, msg.to, msg.call_id, msg.cseq_number, msg.cseq_method);
  r.status = 200;
  r.reason = str("OK");
  set_option_headers(r);
  if (r.to.tag.empty()) give_local_tag(r.to, name_coding());
  add_allow_headers(r);
  add_supported_header(config(), r);
  r.record_route = msg.record_route;
  const int identity = get_outgoing_identity();
  r.contact.push_back(make_contact(identity, true, false));
  r.via = msg.via;
  r.identity = identity;
  send_packet(r);
}

void sip::send_ok_options_in_dialog(connection& leg) {
  sip_message r = leg_response(leg, 200, str("Ok"), leg.remote_cseq, sip_names::OPTIONS, false, true, true);
  set_option_headers(r);
  add_allow_headers(r);
  add_supported_header(config(), r);
  r.content_type = str("application/sdp");
  r.body = sdp::serialize(leg.local_sdp, 0);
  send_packet(r);
}

// --- CANCEL -----------------------------------------------------------------------

void sip::process_cancel(connection& leg) {
  if (leg.sent_ok) {
    // Too late: the call goes on.
    send_ok_cancel(leg);
    return;
  }
  leg.reason_text.clear();
  str accepted_by;
  static const str kReason("Reason"), kCause("cause"), kText("text"), kAcceptedBy("ms-acceptedby");
  for (const str& value : leg.message.get_header_values(kReason, str(), 0)) {
    if (!(first_field(value) == "SIP")) continue;
    leg.reason_cause = get_header_param(value, kCause, ';');
    leg.reason_text = get_header_param(value, kText, ';');
    accepted_by = get_header_param(value, kAcceptedBy, ';');
    break;
  }
  send_ok_cancel(leg);
  send_487(leg);
  const str call_id = leg.call_id;
  const str cause = leg.reason_cause;
  const str text = leg.reason_text;
  mark_for_deletion(leg);
  gui_disconnected(call_id, cause, text, accepted_by, -1);
}

// --- PRACK ------------------------------------------------------------------------

void sip::process_prack(connection& leg) {
  const sip_message& msg = leg.message;
  if (!msg.to.tag.empty() && !(msg.to.tag == leg.local_party.tag)) {
    send_status_response(leg, str("481 Call/Transaction Does No Exist"));
    return;
  }
  leg.set_prack_state(0);
  if (has_sdp(msg)) {
    if (leg.offer_pending) {
      send_500(msg);
      return;
    }
    const bool own_offer_open = leg.answer_pending != 0;
    if (process_sdp(leg) == 0) {
      send_488(leg);
      return;
    }
    if (!own_offer_open) leg.offer_pending = 1;  // answered by a later response
    else SIP_LOG(4, "EarlyMedia on incoming call, but unknown device to play\n");
    if (leg.outgoing) leg.apply_hold_state();
  }
  sip_message r = leg_response(leg, 200, str("Ok"), static_cast<int>(msg.cseq_number.to_unsigned()),
                               msg.cseq_method, false, false, true);
  r.record_route = msg.record_route;
  send_packet(r);
  monitor_dialog(leg, r);
  if (leg.prack.ok_pending) {
    leg.prack.ok_pending = 0;
    send_ok_invite(leg, false);
  }
}

// --- UPDATE -----------------------------------------------------------------------

void sip::process_update(connection& leg) {
  if (leg.answer_pending) {
    send_491(leg);
    return;
  }
  const bool with_sdp = has_sdp(leg.message);
  if (leg.offer_pending && with_sdp) {
    send_500(leg.message);
    return;
  }
  leg.offer_pending = 1;
  const int result = process_sdp(leg);
  if (result == 0) {
    leg.offer_pending = 0;
    send_488(leg);
    return;
  }
  if (!leg.message.body.empty()) {
    update_hold_state(leg);
    if (result == 1 && leg.dialog_state == dialog_phase::early)
      events().raise(&call_events::if_early_media, leg.call_id);
    if (leg.srtp) leg.reset_srtp();
    leg.apply_hold_state();
  } else {
    leg.offer_pending = 0;
  }
  send_ok_update(leg);
  update_remote_party(leg, 0xffff);
}

// --- NOTIFY -----------------------------------------------------------------------

void sip::process_dialog_event(connection& leg) {
  const str event = first_field(leg.message.get_header(str("Event"), str("o")));
  if (event == "refer") {
    send_ok_notify(leg);
    // The body is a sipfrag status line: its code is the second word.
    transfer_progress(leg, leg.message.body.trim().field(1, ' '));
  } else if (event == "talk" || event == "hold") {
    send_ok_notify(leg);
    // A talk event before the session description waits for it.
    if (event == "talk" && leg.remote_sdp.absent && leg.peer_100rel) leg.talk_event_pending = 1;
    else events().raise(&call_events::if_talk_hold_event, leg.call_id, event);
  } else if (event == "qelt-ice-diagnostics") {
    send_ice_diagnostics(leg);
  } else {
    send_status_response(leg, str("489 Bad Event"));
  }
}

// --- MESSAGE ----------------------------------------------------------------------

void sip::process_message(connection& leg) {
  const sip_message& msg = leg.message;
  if (!(first_field(msg.content_type) == "text/plain")) {
    send_488(leg);
    return;
  }
  if (first_field(msg.get_header(str("Content-Disposition"), str())) == "desktop") {
    events().raise(&call_events::if_desktop_message, str(leg.identity, 0), msg.content_type,
                   msg.get_header(str("Content-Encoding"), str("e")), msg.body, msg.from, msg.call_id);
  } else {
    events().raise(&call_events::if_mwi_account, msg.to.to_string(name_coding()), msg.from.uri, msg.body);
  }
  send_ok_message(leg);
}

// --- call park ----------------------------------------------------------------------

bool sip::process_call_park_notify(const sip_message& notify) {
  const xml_tree doc(notify.body, true);
  str raw_reason, display, target;
  for (const xml_tree& child : doc.GetChildList()) {
    if (child.GetTagName() == "reason") {
      raw_reason = child.GetText().trim();
      display = get_text_by_key(config().store(), raw_reason == "hang-up" ? str("hangup") : raw_reason);
    } else if (child.GetTagName() == "target") {
      target = child.GetText().trim();
    }
  }
  const bool known = queries().update_parked_call(notify.call_id, display, target);
  if (raw_reason == "retrieval") display += str(" ") + get_text_by_key(config().store(), str("retr_by")).to_lower();
  events().raise(&call_events::set_cmc_events, false);
  gui_show_message(get_text_by_key(config().store(), str("call_unparked")), display + " " + target, 15000);
  events().raise(&call_events::set_cmc_events, true);
  return known;
}

// --- outside a dialog -------------------------------------------------------------

void sip::process_refer_outside_dialog(const sip_message& msg) {
  connection& leg = connections.add_new();
  leg.dialogless = 1;
  leg.call_id = str(--incoming_call_id_counter, 0);
  bool ip_identity = false;
  const int identity = identity_from_uri(msg.request_uri, ip_identity);
  const bool known = identity >= 0 && identity < 12;
  if (known) leg.identity = identity;
  else SIP_LOG(1, "URI %s not found on this host\n", msg.request_uri.c_str());
  // The dialog's own side, so that a refusal can be answered.
  leg.sip_call_id = msg.call_id;
  leg.local_party = msg.to;
  give_local_tag(leg.local_party, name_coding());
  const int id = leg.id;
  const str call_id = leg.call_id;
  process_dialog_message(leg, msg);
  connection* again = connections.find_by_id(id);
  if (again == nullptr) return;
  // process_refer takes the request-URI of a REFER it accepts; a refused
  // one has been answered and leaves nothing to keep.
  if (again->request_uri.empty()) {
    mark_for_deletion(*again);
    return;
  }
  events().raise(&call_events::reset_channel_text, call_id);
  if (known) again->setup_rtp_port();
}

void sip::process_response_outside_dialog(const sip_message& msg, const str&, const str&, int) {
  // Responses to REGISTER have gone to the registrations already.
  const str& call_id = msg.call_id;
  for (int i = 0; i < 12; ++i) {
    const registration& reg = registrations[i];
    if (!reg.publish_sequence.call_id.empty() && reg.publish_sequence.call_id == call_id) {
      on_publish_response(i, msg);
      return;
    }
    if (!reg.number_guessing_call_id.empty() && reg.number_guessing_call_id == call_id) {
      process_number_guessing_response(msg);
      return;
    }
    if (!reg.proxy_config_call_id.empty() && reg.proxy_config_call_id == call_id) {
      process_application_server_header(msg);
      return;
    }
  }
  const str& method = msg.cseq_method;
  if (method == sip_names::SUBSCRIBE) {
    process_subscription_response(msg);
  } else if (method == sip_names::BYE) {
    const str aoc = msg.get_header(str("AOC"), str());
    if (aoc.empty()) return;
    for (auto it = connections.begin(); it.valid();) {
      connection& leg = *it;
      ++it;
      if (leg.sip_call_id == call_id) process_aoc(leg, aoc);
    }
  } else if (method == sip_names::NOTIFY) {
    process_dialog_subscriber_response(msg);
  }
}
