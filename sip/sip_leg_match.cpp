// Matching a received message to its call legs: by Call-ID and the two
// tags, adopting the remote tag of a first answer, forking a new leg for a
// second early dialog (RFC 3261 12.1.2 and 13.2.2.4), the checks of a
// request inside a dialog, and the hand-over to the dialog processing.

#include "core/log.h"
#include "core/sip_text.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/sip.h"

namespace {

// Local and remote tag of a message as the phone sees the dialog.
const str& local_tag(const sip_message& m) { return m.is_request ? m.to.tag : m.from.tag; }
const str& remote_tag(const sip_message& m) { return m.is_request ? m.from.tag : m.to.tag; }

bool matches_by_tags(const connection& leg, const sip_message& m) {
  return leg.local_party.tag == local_tag(m) && leg.remote_party.tag == remote_tag(m);
}

bool is_invite_response(const sip_message& m) { return !m.is_request && m.cseq_method == sip_names::INVITE; }

void adopt_remote_tag(connection& leg, const sip_message& m) {
  leg.remote_party.tag = remote_tag(m);
  leg.remote_party.normalize(leg.stack().name_coding());
}

}  // namespace

sip::legs_result sip::dispatch_to_legs(sip_message& msg, bool ack_required) {
  // Known: some leg holds the message's dialog (OPTIONS look at any leg of
  // the call).
  bool known = false;
  if (!(msg.is_request && msg.method == sip_names::OPTIONS)) {
    for (const connection& c : connections.legs)
      if (c.sip_call_id == msg.call_id && matches_by_tags(c, msg)) known = true;
  }
  bool found = false;
  for (auto it = connections.begin(); it.valid();) {
    connection& leg = *it;
    ++it;
    if (!(leg.sip_call_id == msg.call_id)) continue;
    switch (offer_to_leg(leg, msg, ack_required, known, found)) {
      case leg_outcome::next_leg:
        continue;
      case leg_outcome::last_leg:
        break;
      case leg_outcome::answered:
        return legs_result::answered;
    }
    break;
  }
  return found ? legs_result::taken : legs_result::none;
}

sip::leg_outcome sip::offer_to_leg(connection& leg, sip_message& msg, bool ack_required, bool& known, bool& found) {
  const bool is_ack = msg.is_request && msg.method == sip_names::ACK;
  if (leg.dialog_state == dialog_phase::terminated) {
    if (is_ack && known) {
      leg.ack_timer.stop();
      if (leg.stats_request.empty()) mark_for_deletion(leg);
      return leg_outcome::last_leg;
    }
    if (msg.is_request && !(msg.method == sip_names::BYE)) return leg_outcome::next_leg;
    if (!msg.is_request && msg.cseq_method == sip_names::BYE && msg.body.empty()) {
      mark_for_deletion(leg);
      return leg_outcome::last_leg;
    }
  }
  found = true;
  if (leg.terminated) return leg_outcome::next_leg;
  const bool invite_response = is_invite_response(msg);
  if (msg.is_request && msg.method == sip_names::OPTIONS) {
    adopt_remote_tag(leg, msg);
    known = true;
  } else if (invite_response && !known) {
    if (leg.local_party.tag == local_tag(msg) && leg.remote_party.tag.empty() && !remote_tag(msg).empty() &&
        (leg.dialog_state == dialog_phase::trying || leg.dialog_state == dialog_phase::proceeding)) {
      adopt_remote_tag(leg, msg);
      known = true;
    }
  }
  bool bye_after = false;
  const bool takes =
      (msg.is_request && (msg.method == sip_names::BYE || msg.method == sip_names::CANCEL) && msg.to.tag.empty()) ||
      (invite_response && (msg.status == 181 || msg.status >= 300) && leg.local_party.tag == local_tag(msg)) ||
      matches_by_tags(leg, msg);
  if (takes) {
    if (invite_response && msg.status > 200 && msg.status < 300 && leg.cancelled) {
      leg.cancelled = 0;
      bye_after = true;
    }
  } else {
    if (known || msg.is_request || !invite_response || !(leg.local_party.tag == local_tag(msg)) ||
        remote_tag(msg).empty()) {
      found = false;
      return leg_outcome::next_leg;
    }
    bye_after = fork_dialog(leg, msg);
    known = true;
  }
  if (invite_response && msg.status >= 200 && !bye_after) {
    for (connection& o : connections.legs)
      if (&o != &leg && o.sip_call_id == leg.sip_call_id && o.id != leg.id) {
        o.skip_stats = 1;
        mark_for_deletion(o);
      }
    leg.claim_ports();
  }
  if (msg.is_request) {
    if (!accept_request_in_dialog(leg, msg)) return leg_outcome::answered;
  } else if (invite_response && leg.dialog_state == dialog_phase::terminated && !leg.initial_invite) {
    if (leg.service_state == 1 && msg.fake && msg.status >= 300) {
      send_bye(leg, str(), 1);
      leg.service_state = 0;
      leg.service_cseq = 0;
    }
    return leg_outcome::next_leg;
  }
  const str call_id_before = leg.call_id;
  const int id_before = leg.id;
  monitor_dialog(leg, msg);
  if (!is_ocs_identity(leg.identity))
    leg.srtp = leg.identity >= 0 && leg.identity < 12 && sip_array_setting_on(aid::user_srtp, leg.identity + 1);
  process_dialog_message(leg, msg, ack_required);
  connection* after = connections.find_by_id(id_before);
  if (after == nullptr) return leg_outcome::next_leg;
  if (bye_after) send_bye(*after, str(), 0);
  if (!msg.is_request && msg.status >= 200 && msg.status != 422 && after->dialog_state == dialog_phase::terminated) {
    if (after->call_id == call_id_before) {
      if (msg.cseq_method == sip_names::CANCEL) after->timer.stop();
      mark_for_deletion(*after);
    } else if (connection* earlier = connections.find_by_call_id(call_id_before)) {
      mark_for_deletion(*earlier);
    }
  }
  return leg_outcome::next_leg;
}

// An answer with a new remote tag to a leg that has one: a dialog of its
// own. A 2xx when another of the call's dialogs is confirmed already gets a
// BYE (true).
bool sip::fork_dialog(connection& leg, const sip_message& msg) {
  bool bye_after = false;
  SIP_LOG(5, "Create new dialog instance %s/%d (%s/%s) <-> (%s/%s)\n", leg.call_id.c_str(), leg.id,
          leg.local_party.tag.c_str(), leg.remote_party.tag.c_str(), local_tag(msg).c_str(), remote_tag(msg).c_str());
  connections.add(leg);
  if (msg.status < 200 || msg.status >= 300) {
    leg.set_dialog_state(dialog_phase::early);
  } else {
    bool confirmed_elsewhere = leg.dialog_state == dialog_phase::confirmed;
    for (const connection& o : connections.legs)
      if (&o != &leg && o.sip_call_id == leg.sip_call_id && o.dialog_state == dialog_phase::confirmed)
        confirmed_elsewhere = true;
    if (confirmed_elsewhere) {
      leg.skip_stats = 1;
      leg.route_set_from_response = 0;
      bye_after = true;
    } else {
      leg.set_dialog_state(dialog_phase::confirmed);
    }
  }
  adopt_remote_tag(leg, msg);
  return bye_after;
}

// The checks of a request inside a dialog: required extensions of a BYE,
// the CSeq order, a second INVITE in the early dialog, a CANCEL after the
// answer, and the authorisation of remote control. False when the request
// was answered here.
bool sip::accept_request_in_dialog(connection& leg, sip_message& msg) {
  const bool is_ack = msg.method == sip_names::ACK;
  const unsigned n = msg.cseq_number.to_unsigned();
  if (msg.method == sip_names::BYE) {
    for (const str& v : msg.get_header_values(str("Require"), str(), ','))
      if (v.trim() == "Unsupported") {
        sip_message r;
        make_response(r, msg, 420, str("Bad Extension"));
        r.set_header(str("Unsupported"), str(), v.trim());
        send_packet(r);
        return false;
      }
  }
  const bool cseq_exempt = (is_ack || msg.method == sip_names::CANCEL) && n == static_cast<unsigned>(leg.invite_cseq);
  if (n < static_cast<unsigned>(leg.remote_cseq) && !cseq_exempt) {
    SIP_LOG(4, "Received outdated packet with CSeq %s (ignoring it)\n", msg.cseq_number.c_str());
    send_canned(msg, 500, "Server Internal Error");
    return false;
  }
  if (msg.method == sip_names::INVITE && n > static_cast<unsigned>(leg.remote_cseq) &&
      leg.dialog_state == dialog_phase::early) {
    SIP_LOG(4, "SIP: Reject secondary Invite in early state\n");
    if (!(leg.outgoing && leg.initial_invite && !leg.local_party.tag.empty())) {
      send_500(msg);
      return false;
    }
  }
  if (msg.method == sip_names::CANCEL && leg.dialog_state == dialog_phase::confirmed) {
    SIP_LOG(4, "SIP: Reject cancel cause transaction is already terminated\n");
    send_canned(msg, 481, "CallLeg/Transaction does not exists");
    return false;
  }
  // uaCSTA remote control is checked from the same threshold as the INVITE
  // that opened it.
  if (leg.csta_cseq != 0 && sip_setting_int(sid::csta_challenge, 0) >= 1 && !is_ack &&
      !(msg.method == sip_names::BYE) && !(msg.method == sip_names::CANCEL)) {
    msg.identity = leg.identity;
    if (!check_request_authorization(msg)) return false;
  }
  if (!is_ack && get_nth_param(msg.content_type, 0, ';').trim() == "application/csta+xml") {
    msg.identity = leg.identity;
    if (!admit_csta_request(msg)) return false;
  }
  return true;
}
