// ICE on call legs: the leg's own check phase (its timer, its end and the
// conclusion by re-INVITE or by ending the call), the remote candidates of
// the own path, early-media candidates, and the diagnostics NOTIFYs and
// answer. The engine path reports through the leg id; the ICE engine keeps
// its peers.

#include <cstdint>

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

constexpr int kCheckPhaseMs = 10000;
const char* const kIceFailure = "Media Connectivity Failure";

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_id(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

int ice_diagnostics(const sip& s) { return s.sip_setting(sid::ice_diagnostics).to_int(0); }

const char* const kDiagnosticsType = "application/qelt-ice-diagnostics";

// The pair keys, the peer's state and its check list.
str diagnostics_lines(const connection& leg, const IcePeer& peer) {
  return str("Active Candidate Pair Keys: ") + str(leg.active_rtp_key, 0) + " and " + str(leg.active_rtcp_key, 0) +
         "\r\nState: " + peer.StateName() + "\r\n \r\n" + peer.CheckListText();
}

}  // namespace

bool connection::has_active_pair() {
  if (!ice) return true;
  if (!remote_ice) return false;  // the own path
  IcePeer* peer = ice_peer();
  if (peer == nullptr) return false;
  ActivateValidPair(*peer, peer->state == 1);
  return candidate_pair_activated != 0;
}

void connection::start_connectivity_check() {
  SIP_LOG(5, "connection::start_connectivity_check ()\n");
  if (!ice) return;
  timeout::start(connectivity_timer, __FILE__, __LINE__, __func__, kCheckPhaseMs,
                 &connection::connectivity_check_callback, 0, stack_, id_arg(id));
  check_connectivity();
}

void connection::start_answer_checks() {
  if (!ice) return;
  if (!remote_ice) {
    pair_up_ice_candidates();
    start_connectivity_check();
    return;
  }
  if (peer_100rel || ice_instance == nullptr) return;
  if (IcePeer* peer = ice_instance->FindPeer(remote_party.tag)) peer->StartConnectivityCheck(id, false);
}

void connection::reset_connectivity_timeout(int ms) {
  if (!connectivity_timer.armed() || ms >= connectivity_timer.remainingMs()) return;
  SIP_LOG(5, "Resetting Connectivity Check phase timeout to %d ms\n", ms);
  timeout::start(connectivity_timer, __FILE__, __LINE__, __func__, ms, &connection::connectivity_check_callback, 0,
                 stack_, id_arg(id));
}

void connection::connectivity_check_callback(void* stack, void* leg_id) {
  SIP_LOG(5, "connectivity_check_callback\n");
  if (stack != nullptr) static_cast<sip*>(stack)->end_connectivity_check(arg_id(leg_id));
}

void connection::finish_connectivity_check() {
  check_phase_over = 1;
  checks_done = 1;
  connectivity_timer.stop();
  // In diagnostics mode the pacing and the retransmissions keep running.
  if (ice_diagnostics(stack()) >= 32) return;
  check_timer.stop();
  for (TransportAddressPair& pair : candidate_pairs) {
    pair.retransmit1.stop();
    pair.retransmit2.stop();
  }
}

const TransportAddressPair* connection::selected_pair() const {
  if (!candidate_pair_activated) return nullptr;
  for (const TransportAddressPair& pair : candidate_pairs)
    if (pair.key == active_rtp_key) return &pair;
  return nullptr;
}

void connection::process_remote_candidates(const list<str>& remote_candidates_values, const list<str>& candidates,
                                           const str& default_address) {
  if (candidates.empty()) return;
  if (!remote_candidates_values.empty() && !initial_invite) {
    // The peer's own offer names the pair it selected.
    if (!outgoing) {
      activate_selected_candiates(remote_candidates_values);
      stack_->end_connectivity_check(id);
    }
    release_inactive_candidates();
  } else if (candidate_pairs.empty()) {
    set_remote_candidates(candidates, default_address);
    if (!outgoing) return;
    open_turn_permissions();
    pair_up_ice_candidates();
    start_connectivity_check();
  } else if (initial_invite && received_definitive_response) {
    ice_reinvite_needed = check_phase_over && !ice_reinvite_sent;
  }
}

void connection::process_early_media_ice() {
  if (!message.has_content_type(str("application/sdp"))) return;
  sdp body;
  if (body.parse(message.body) != sdp_status::ok) return;
  for (const sdp_media& m : body.media) {
    if (!(m.media == "audio")) continue;
    str ufrag, pwd;
    list<str> selected, candidates;
    if (!ice || !sip::get_sdp_ice_attributes(m, ufrag, pwd, selected, candidates)) return;
    remote_ice = ufrag.empty() ? 0 : 1;
    const str default_address = (m.address.empty() ? body.address : m.address) + ":" + m.port;
    if (remote_ice) {
      ProcessIceCandidates(ufrag, pwd, selected, candidates, default_address);
    } else {
      set_remote_candidates(candidates, default_address);
      open_turn_permissions();
    }
    return;
  }
}

// Early media of a forked call: its ICE attributes as for any early answer.
void connection::process_forked_early_sdp() { process_early_media_ice(); }

void sip::end_connectivity_check(int leg_id) {
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr || leg->check_phase_over) return;
  leg->finish_connectivity_check();
  if (leg->outgoing) {
    leg->activate_best_candiate();
    if (!conclude_ice(*leg)) return;
  }
  if (leg->candidate_pair_activated) gui_connected(*leg);
}

bool sip::conclude_ice(connection& leg) {
  if (leg.candidate_pair_activated) {
    if (!leg.received_definitive_response) return true;
    leg.initial_invite = 0;
    ++leg.local_sdp.version;
    send_invite(leg, false, false);
    leg.ice_reinvite_needed = 0;
    leg.ice_reinvite_sent = 1;
    return true;
  }
  SIP_LOG(5, "ICE negotiation failed; tearing down call\n");
  leg.reason_cause = str("488");
  leg.reason_text = str(kIceFailure);
  leg.rtp.set_audible(false, false);
  const str call_id = leg.call_id;
  const int id = leg.id;
  gui_unreach(call_id, leg.reason_text, str());
  // The peer hears of it too: BYE (or CANCEL while unanswered) with the
  // reason, and the leg goes.
  if (connection* again = connections.find_by_id(id)) {
    if (again->received_definitive_response) send_bye(*again);
    else if (!again->cancelled) send_cancel(*again);
    if (connection* last = connections.find_by_id(id)) mark_for_deletion(*last, false);
  }
  return false;
}

void sip::send_ice_diagnostics(connection& leg) {
  sip_message r(0, leg.remote_party, leg.local_party, leg.sip_call_id, str(leg.remote_cseq, 0), sip_names::NOTIFY);
  r.status = 200;
  r.reason = str("Ok");
  r.via = leg.request_vias;
  r.record_route = leg.record_routes;
  r.contact.push_back(make_contact(leg.identity, true, false));
  r.content_type = str(kDiagnosticsType);
  IcePeer* peer = leg.ice_peer();
  r.body = peer != nullptr ? diagnostics_lines(leg, *peer) : str("Peer not found!\r\n");
  r.identity = leg.identity;
  r.gui_call_id = leg.call_id;
  send_packet(r);
}

void sip::send_ice_event(connection& leg, IcePeer& peer, const str& event) {
  if (ice_diagnostics(*this) < 32) return;
  ++leg.local_cseq;
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str(leg.local_cseq, 0), sip_names::NOTIFY);
  m.request_uri = leg.remote_target.uri;
  if (leg.route_set_valid) set_route_header(leg, m);
  leg.add_preferred_identity(m);
  if (leg.identity < 12) m.contact.push_back(make_contact(leg.identity, true, false));
  m.add_header(str("Event"), str("o"), str("qelt-ice-diagnostics"));
  const bool last = event == str("OnIceUpdate") || event == str("OnPeerFailed");
  m.add_header(str("Subscription-State"), str(), str(last ? "terminated;reason=noresource" : "active;expires=60"));
  m.content_type = str(kDiagnosticsType);
  m.body = str("ICE Event: ") + event + "\r\n" + diagnostics_lines(leg, peer);
  m.identity = leg.identity;
  send_packet(m);
}
