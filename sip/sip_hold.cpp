// Hold and retrieve on the GUI's request, and music on hold through a
// separate call to a music-on-hold server.

#include "core/uri.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"

namespace {

bool has_moh(const connection& leg) { return leg.held_call_id.starts_with(kMohPrefix, true); }

// The answer that stands in for a held party's missing one.
const char kPlaceholderAnswer[] =
    "v=0\r\no=root 1234567890 9876543210 IN IP4 0.0.0.0\r\ns=sdp-fake-answer-will-be-released-next\r\n"
    "c=IN IP4 0.0.0.0\r\nt=0 0\r\nm=audio 0 RTP/AVP 0\r\na=inactive\r\n";

bool has_sdp(const sip_message& m) {
  return !m.body.empty() && get_nth_param(m.content_type, 0, ';').trim() == "application/sdp";
}

// An SDP body that parses.
bool usable_sdp(const sip_message& m) { return has_sdp(m) && !sdp(m.body).absent; }

void copy_origin(const sdp& from, sdp& to) {
  to.session_id = from.session_id;
  to.version = from.version;
}

}  // namespace

bool sip::hold_blocked(connection& leg) {
  const char* id = leg.call_id.c_str();
  if (!leg.invite_completed) {
    SIP_LOG(5, "Hold %s blocked: missing response\n", id);
    return true;
  }
  if (leg.service_state != 0) {
    SIP_LOG(5, "Hold %s blocked: service state %d\n", id, leg.service_state);
    return true;
  }
  if (leg.offer_pending || leg.answer_pending) {
    SIP_LOG(5, "Hold %s blocked: ongoing sdp negotiation %d/%d\n", id, leg.offer_pending, leg.answer_pending);
    return true;
  }
  if (sip_array_setting_on(aid::ack_before_reinvite_when_holding, leg.identity + 1) && leg.ack_cseq != 0) {
    SIP_LOG(5, "Hold %s blocked: missing ack\n", id);
    return true;
  }
  return false;
}

bool sip::is_hold_blocked(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  return leg != nullptr && hold_blocked(*leg);
}

bool sip::process_hold(const str& call_id, const str& moh_uri, int is_private) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) {
    SIP_LOG(3, "Hold failed: Connection %s is missing\n", call_id.c_str());
    return false;
  }
  if (hold_blocked(*leg)) {
    SIP_LOG(4, "Hold alreay in progress, Connection %s\n", call_id.c_str());
    return false;
  }
  leg->held_private = is_private;
  const int ident = leg->identity + 1;
  if (!sip_array_setting_on(aid::user_ice, ident) && !leg->peer_moh_stream && !moh_uri.empty() &&
      leg->hold_state == 3 && sip_array_setting(aid::user_stream, ident).empty()) {
    str target = moh_uri;
    if (target.find('@', 0) < 0 || target.field(1, '@', true).empty()) {
      if (target.find('@', 0) < 0) target.append("@");
      target.append(sip_array_setting(aid::user_host, ident));
    }
    str display, uri, params, scheme, user, host, port, uparams, headers;
    parse_contact(target, display, uri, params, false);
    parse_sip_url(uri, scheme, user, host, port, uparams, headers);
    if (scheme.empty()) scheme = str("sip");
    const str normalised = make_sip_url(scheme, user, host, port, uparams, headers);
    leg->set_local_hold(1);
    leg->resume_pending = 0;
    leg->set_hold_state(0);
    leg->apply_hold_state();
    media_hold_stream(leg->rtp.owner(), leg->rtp->stream_name, 1);
    start_moh_call(call_id, normalised);
  } else if (!send_hold_reinvite(call_id)) {
    if (connection* again = connections.find_by_call_id(call_id)) again->held_private = 0;
    return false;
  }
  events().raise(&call_events::send_action_url, str("hold"), call_id, str(), 0);
  return true;
}

bool sip::send_hold_reinvite(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return false;
  leg->set_local_hold(1);
  leg->resume_pending = 0;
  leg->choose_hold_direction();
  leg->apply_hold_state();
  bump_sdp_version(*leg);
  leg->reset_media_negotiation();
  leg->set_service_state(2);
  leg->service_cseq = leg->local_cseq + 1;
  send_invite(*leg, false, false);
  return true;
}

void sip::start_moh_call(const str& call_id, const str& moh_uri) {
  connection* held = connections.find_by_call_id(call_id);
  if (held == nullptr) {
    SIP_LOG(3, "Channel to hold must exist: %s\n", call_id.c_str());
    return;
  }
  const int identity = held->identity;
  const str held_sip_call_id = held->sip_call_id;
  connection& moh = connections.add_new();
  moh.call_id = kMohPrefix + call_id + ":" + random_string(8, false);
  moh.identity = identity;
  moh.remote_target = str("<") + moh_uri + ">";
  moh.remote_party = moh.remote_target;
  moh.session_expires = 0;
  moh.terminated = 0;
  moh.outgoing = 1;
  moh.initial_invite = 1;
  moh.skip_stats = 1;
  moh.dialogless = 0;
  moh.sip_call_id = kMohPrefix + make_unique_id();
  moh.set_service_state(4);
  moh.hold_state = 0;
  moh.reported_hold_state = 0;
  moh.saved_hold_state = 0;
  const str moh_sip_call_id = moh.sip_call_id;
  held = connections.find_by_call_id(call_id);
  if (held == nullptr) return;
  if (sip_setting_on(sid::offer_mpo)) held->moh_call_id = moh_sip_call_id;
  held->held_call_id = moh_sip_call_id;
  moh.held_call_id = held_sip_call_id;
  send_invite(moh, true, false);
}

void sip::moh_call_failed(connection& moh_leg) {
  SIP_LOG(3, "SIP: moh call failed, hold inactive %s\n", moh_leg.held_call_id.c_str());
  if (!moh_leg.held_call_id.empty()) {
    if (connection* held = connections.find_by_sip_call_id(moh_leg.held_call_id)) {
      const str held_id = held->call_id;
      int code = moh_leg.message.status;
      if (code == 0) code = held->message.status;
      send_hold_reinvite(held_id);
      if (connection* again = connections.find_by_call_id(held_id)) again->held_call_id = str();
      events().raise(&call_events::if_hold_reject, held_id, code);
    }
  }
  moh_leg.held_call_id = str();
  moh_leg.moh_sdp = str();
}

void sip::release_moh_call(connection& moh_leg) {
  SIP_LOG(7, "SIP: release moh call %s\n", moh_leg.sip_call_id.c_str());
  const int id = moh_leg.id;
  end_call(moh_leg.call_id, true);
  if (connection* again = connections.find_by_id(id)) {
    again->held_call_id = str();
    again->moh_sdp = str();
    mark_for_deletion(*again, false);
  }
}

void sip::release_moh_call_by_sip_call_id(const str& sip_call_id) {
  if (connection* moh = connections.find_by_sip_call_id(sip_call_id)) release_moh_call(*moh);
}

void sip::stop_music_on_hold(connection& held) {
  if (!has_moh(held)) return;
  const str moh = held.held_call_id;
  held.held_call_id = str();
  release_moh_call_by_sip_call_id(moh);
}

void sip::stop_music_on_hold_of(const str& call_id) {
  if (connection* leg = connections.find_by_call_id(call_id)) stop_music_on_hold(*leg);
}

bool sip::retrieve_call(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return false;
  if (hold_blocked(*leg)) {
    SIP_LOG(6, "SIP: Ignore Retrieval during hold processing\n");
    return false;
  }
  leg->set_service_state(3);
  leg->service_cseq = leg->local_cseq + 1;
  leg->set_local_hold(0);
  leg->held_private = 0;
  leg->resume_pending = 1;
  if (leg->hold_state >= 0 && leg->hold_state <= 2) leg->set_hold_state(3);
  if (has_moh(*leg)) {
    const str moh = leg->held_call_id;
    leg->held_call_id = str();
    release_moh_call_by_sip_call_id(moh);
    leg = connections.find_by_call_id(call_id);
    if (leg == nullptr) return false;
  }
  bump_sdp_version(*leg);
  leg->reset_media_negotiation();
  send_invite(*leg, false, false);
  events().raise(&call_events::if_call_changed, call_id);
  return true;
}

bool sip::unhold_call(const str& call_id) {
  if (!retrieve_call(call_id)) return false;
  stop_music_on_hold_of(call_id);
  events().raise(&call_events::send_action_url, str("unhold"), call_id, str(), 0);
  return true;
}

void sip::restart_media(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  const bool receive = leg->rtp->receive;
  const bool send = leg->rtp->send;
  if (!receive && !send) return;
  leg->rtp.set_audible(false, false);
  leg->stats_request = str();
  leg->rtp.set_audible(receive, send);
  leg->stats_request = str();
}

// --- music on hold in the dialog processing ------------------------------------

void sip::forward_moh_offer(connection& moh) {
  connection* held = connections.find_by_sip_call_id(moh.held_call_id);
  if (held == nullptr) {
    SIP_LOG(3, "Channel to hold does not exist: %s\n", moh.held_call_id.c_str());
    // Nobody to play to: answer the server and end its call.
    moh.set_service_state(5);
    moh.service_cseq = moh.message.cseq_number.to_int(0);
    send_ack(moh, str("application/sdp"), str(kPlaceholderAnswer));
    release_moh_call(moh);
    return;
  }
  if (held->local_sdp.parse(moh.message.body.replace_all(str("a=sendrecv"), str("a=sendonly"))) != sdp_status::ok)
    return;
  copy_origin(held->local_sdp, moh.remote_sdp);
  moh.set_service_state(5);
  held->set_service_state(2);
  held->service_cseq = held->local_cseq + 1;
  send_invite(*held, true, false, sdp::serialize(held->local_sdp, 0));
}

bool sip::take_moh_answer(connection& held) {
  connection* moh = connections.find_by_sip_call_id(held.held_call_id);
  if (moh == nullptr) {
    SIP_LOG(3, "Channel moh does not exist: %s\n", held.held_call_id.c_str());
    held.held_call_id = str();
    return false;
  }
  if (moh->service_state != 5) return false;
  sip_message& m = held.message;
  const int code = m.status;
  if (has_sdp(m)) {
    if (code < 200) {
      m.body = str();
      m.content_type = str();
      return false;
    }
    sdp answer;
    if (answer.parse(m.body) == sdp_status::ok) {
      moh->local_sdp = answer;
      moh->moh_sdp = sdp::serialize(moh->local_sdp, 0);
      copy_origin(answer, held.remote_sdp);
      SIP_LOG(7, "SIP: forward moh answer: %s\n", moh->call_id.c_str());
      send_ack(*moh, str("application/sdp"), moh->moh_sdp);
      moh->set_service_state(6);
      held.set_service_state(0);
      held.service_cseq = 0;
      held.message.clear();
      return true;
    }
    // An answer that does not parse counts as none.
  } else if (code < 200) {
    return false;
  }
  SIP_LOG(7, "SIP: moh sdp rejected: %s\n", moh->call_id.c_str());
  held.set_service_state(0);
  held.service_cseq = 0;
  const int held_id = held.id;
  send_ack(*moh, str("application/sdp"), str(kPlaceholderAnswer));
  moh_call_failed(*moh);
  release_moh_call(*moh);
  if (connection* again = connections.find_by_id(held_id)) {
    again->held_call_id = str();
    again->message.clear();
  }
  return true;
}

bool sip::process_moh_service_response(connection& moh, unsigned cseq) {
  const sip_message& m = moh.message;
  const int code = m.status;
  if (code >= 400) {
    SIP_LOG(3, "Dialog to moh-service has been rejected\n");
    if (m.fake) {
      if (connection* held = connections.find_by_sip_call_id(moh.held_call_id)) {
        held->held_call_id = str();
        events().raise(&call_events::if_hold_reject, held->call_id, code);
      }
      moh.held_call_id = str();
      moh.moh_sdp = str();
    } else {
      moh_call_failed(moh);
    }
    mark_for_deletion(moh);
  } else if (code >= 300) {
    SIP_LOG(3, m.contact.empty() ? "Invalid redirection target\n"
                                 : "Redirecting an moh service dialog is not supported\n");
    moh_call_failed(moh);
    mark_for_deletion(moh);
  } else if (code < 200) {
    process_provisional(moh);
  } else if (usable_sdp(m)) {
    moh.redirect_history.clear();
    process_timer(moh);
    forward_moh_offer(moh);
    moh.service_cseq = static_cast<int>(cseq);
    moh.initial_invite = 0;
  } else {
    SIP_LOG(3, "Dialog to moh-service has invalid sdp\n");
    send_ack(moh);
    moh_call_failed(moh);
    send_bye(moh);
    mark_for_deletion(moh);
  }
  return true;
}
