// ICE on call legs, engine path: the peer's candidates from the remote
// description, its outcomes (valid, completed, failed), the activation of
// a valid pair for the media, and the diagnostics NOTIFYs.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"

namespace {

const char* const kIceFailure = "Media Connectivity Failure";

const char* yes_no(int v) { return v ? "true" : "false"; }

// The instance's aggregate state; a leg without an instance has only the
// one peer.
int aggregate_state(const connection& leg, const IcePeer& peer) {
  return leg.ice_instance != nullptr ? leg.ice_instance->AggregateState() : peer.state;
}

// A valid pair of the peer becomes the port's destination.
void use_valid_pair(connection& leg, IcePeer& peer, bool nominated) {
  leg.ActivateValidPair(peer, nominated);
  if (!leg.active_rtp_address.empty()) leg.rtp.set_destination(leg.active_rtp_address);
  if (!leg.active_rtcp_address.empty()) leg.rtp.set_rtcp_destination(leg.active_rtcp_address);
}

}  // namespace

IcePeer* connection::ice_peer() {
  return ice_instance != nullptr ? ice_instance->FindPeer(remote_party.tag) : nullptr;
}

void connection::ProcessIceCandidates(const str& ufrag, const str& pwd, const list<str>& remote_candidates_values,
                                      const list<str>& candidates, const str& default_address) {
  SIP_LOG(6, "connection::ProcessIceCandidates\n");
  if (candidates.empty() || ice_instance == nullptr) return;
  IcePeer* peer = ice_instance->FindPeerByUfrag(ufrag);
  if (remote_candidates_values.empty()) {
    if (peer == nullptr) {
      peer = IceEngine::PopulatePeerCandidates(*ice_instance, remote_party.tag, ufrag, pwd, candidates,
                                               default_address);
      // An incoming leg starts its checks after allocation or with its 200.
      if (peer != nullptr && outgoing) {
        IceEngine::OpenTurnPermissions(stack().config(), *peer);
        peer->PrepareChecks();
        peer->StartConnectivityCheck(id, received_definitive_response);
      }
    } else if (initial_invite && received_definitive_response) {
      // The answer to our INVITE.
      if (peer->state == 0) {
        ActivateValidPair(*peer, false);
        peer->NominateBestCandidates();
      } else if (outgoing) {
        stack_->on_ice_finished(id);
      } else {
        ActivateValidPair(*peer, true);
      }
    }
    return;
  }
  // The controlling side announced its choice.
  if (peer == nullptr) return;
  stack_->send_ice_event(*this, *peer, str("OnIceUpdate"));
  if (outgoing || peer->state != 0) CommitBandwidth(*peer);
  else rtp_wait_200 = 1;  // the 200 waits until the checks complete
}

void connection::take_final_ice_answer() {
  if (!ice || !remote_ice || !initial_invite || !received_definitive_response) return;
  IcePeer* peer = ice_peer();
  if (peer == nullptr) return;
  if (peer->state == 0) {
    ActivateValidPair(*peer, false);
    peer->NominateBestCandidates();
  } else if (outgoing) {
    stack_->on_ice_finished(id);
  }
}

void connection::ActivateValidPair(IcePeer& peer, bool nominated) {
  if (peer.log)
    SIP_LOG(5, "connection::ActivateValidPair: candidate_pair_activated=%s, nominated=%s\n",
            yes_no(candidate_pair_activated), yes_no(nominated));
  const bool support_rtcp = stack().sip_setting_on(sid::support_rtcp);
  IceCandidatePair* pair = peer.GetActivePair(1, nominated);
  if (peer.log)
    SIP_LOG(5, "currently active: %d, new key=%d type=%d\n", active_rtp_key, pair != nullptr ? pair->key : 0,
            pair != nullptr ? pair->local->type : -1);
  if (pair == nullptr || pair->key == active_rtp_key) return;
  const IceCandidatePair* companion = nullptr;
  if (support_rtcp) {
    companion = peer.GetCompanion(pair);
    if (companion == nullptr) return;
    active_rtcp_key = companion->key;
    active_rtcp_address = ip_port_to_text(companion->remote->address);
  }
  peer.selected_key = pair->key;
  active_rtp_key = pair->key;
  active_rtp_address = ip_port_to_text(pair->remote->address);
  candidate_pair_activated = 1;
  activate_port(pair->port_id, pair->local->type, active_rtp_address,
                companion != nullptr ? active_rtcp_address : str());
  stack_->send_ice_event(*this, peer, str("ActivateValidPair"));
}

void sip::OnIceStart(int leg_id) {
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr) {
    SIP_LOG(7, "SIP: ICE start %d: invalid id\n", leg_id);
    return;
  }
  IcePeer* peer = leg->ice_peer();
  if (peer == nullptr) return;
  SIP_LOG(9, "SIP: ICE start %d: state %d\n", leg_id, peer->state);
  send_ice_event(*leg, *peer, str("OnIceStart"));
}

void sip::on_ice_finished(int leg_id) {
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr) {
    SIP_LOG(7, "SIP: ICE finished %d: invalid id\n", leg_id);
    return;
  }
  IcePeer* peer = leg->ice_peer();
  if (peer == nullptr) return;
  SIP_LOG(9, "SIP: ICE finished %d: state %d\n", leg_id, peer->state);
  switch (peer->state) {
    case 0: OnPeerValid(*leg, *peer); break;
    case 1: OnPeerComplete(*leg, *peer); break;
    case 2: OnPeerFailed(*leg, *peer); break;
    default: SIP_LOG(3, "SIP: ICE finished %d: invalid state %d\n", leg_id, peer->state); break;
  }
}

void sip::OnPeerValid(connection& leg, IcePeer& peer) {
  if (peer.log) SIP_LOG(6, "sip::OnPeerValid(tag=%s)\n", peer.tag.c_str());
  send_ice_event(leg, peer, str("OnPeerValid"));
  if (leg.outgoing) {
    if (!leg.received_definitive_response) return;
    use_valid_pair(leg, peer, false);
    leg.apply_hold_state();
    return;
  }
  use_valid_pair(leg, peer, false);
  if (leg.sent_ok) {
    leg.apply_hold_state();
    if (!leg.peer_100rel) gui_connected(leg);
    return;
  }
  // send_180 tells the GUI itself when it rings without a reliable 180.
  const bool told = leg.remote_ice && !leg.peer_100rel && !leg.rtp_wait;
  send_180(leg);
  if (!told) events().raise(&call_events::if_ring_ice_ok, leg.call_id);
}

void sip::OnPeerComplete(connection& leg, IcePeer& peer) {
  if (leg.outgoing && !leg.received_definitive_response) {
    // The answer finishes the work when it arrives.
    SIP_LOG(6, "sip::OnPeerComplete(tag=%s): event handling deferred!\n", peer.tag.c_str());
    if (peer.selected_key != 0) OnPeerValid(leg, peer);
    return;
  }
  SIP_LOG(6,
          "sip::OnPeerComplete(tag=%s): handling event received_definitive_response=%d, sent_ok=%d, "
          "rtp_wait_200=%d\n",
          peer.tag.c_str(), leg.received_definitive_response, leg.sent_ok, leg.rtp_wait_200);
  send_ice_event(leg, peer, str("OnPeerComplete"));
  use_valid_pair(leg, peer, true);
  if (leg.received_definitive_response) {
    leg.apply_hold_state();
    const int id = leg.id;
    // A call torn down for want of a pair sends no 200.
    if (!conclude_ice(leg) || connections.find_by_id(id) == nullptr) return;
  } else if (leg.sent_ok) {
    leg.apply_hold_state();
    if (!leg.peer_100rel && !peer.valid_signalled) gui_connected(leg);
  }
  if (leg.rtp_wait_200) {
    leg.rtp_wait_200 = 0;
    leg.CommitBandwidth(peer);
    // A new relay allocation sets the wait again; the 200 then follows it.
    if (!leg.rtp_wait_200) send_ok_invite(leg);
  }
}

void sip::OnPeerFailed(connection& leg, IcePeer& peer) {
  const int aggregate = aggregate_state(leg, peer);
  SIP_LOG(6, "sip::OnPeerFailed(tag=%s): AggregateState=%d\n", peer.tag.c_str(), aggregate);
  send_ice_event(leg, peer, str("OnPeerFailed"));
  // Either role ends the call once every peer failed.
  if (aggregate != 2) return;
  leg.reason_cause = str("488");
  leg.reason_text = str(kIceFailure);
  if (leg.outgoing) {
    gui_unreach(leg.call_id, leg.reason_text, str());
    return;
  }
  const str call_id = leg.call_id;
  const int id = leg.id;
  // An answered call cannot take a final response any more: it ends with
  // BYE and the reason.
  if (leg.sent_ok) send_bye(leg);
  else send_response(leg, str("488 ") + kIceFailure, leg.invite_cseq, sip_names::INVITE, str());
  gui_disconnected(call_id, str("488"), str(kIceFailure), str(), leg.end_code);
  if (connection* again = connections.find_by_id(id)) mark_for_deletion(*again, false);
}

bool sip::ice_candidates_after_allocation(connection& leg) {
  if (!leg.ice) return true;
  leg.set_local_candidates();
  if (!leg.remote_ice || leg.ice_instance == nullptr) return true;
  IceEngine::PopulateLocalCandidates(config(), *leg.ice_instance, leg.ms_ice_port_name);
  if (leg.outgoing) return true;
  IcePeer* peer = leg.ice_peer();
  if (peer == nullptr) return true;
  bool redirect = false;
  if (!leg.ice_instance->CheckBandwidth(*peer, redirect)) {
    refuse_call_by_bandwidth(leg, redirect);
    return false;
  }
  leg.cac = leg.rtp->turn.bw_check_enabled;
  peer->PrepareChecks();
  if (leg.peer_100rel) peer->StartConnectivityCheck(leg.id, leg.received_definitive_response);
  return true;
}
