// What the media dispatcher hands to the ICE instance of a call leg.

#include "sip/connection_list.h"
#include "sip/ice_engine.h"
#include "sip/sip_tools.h"
#include "sip/stun_codec.h"

// Without an ICE instance on the leg the error is dropped; the port plays no part here.
void IceEngine::OnICMP(connection& leg, const host_port& local, const host_port& sender, rtp_port&) {
  if (leg.ice_instance != nullptr) leg.ice_instance->OnICMP(local, sender);
}

void IceEngine::OnBindingRequest(connection& leg, const str& pdu, const host_port& local, const host_port& sender,
                                 rtp_port& port) {
  if (leg.ice_instance != nullptr) leg.ice_instance->OnBindingRequest(StunMessage(pdu), local, sender, port);
}

void IceEngine::OnBindingResponse(connection& leg, const str& pdu, const host_port& local, const host_port& sender,
                                  rtp_port& port) {
  // The port's own handler must run first: when it returns true the response is used up and the
  // instance never sees it.
  if (HandlePortBindingResponse(port, pdu, sender, false)) return;
  if (leg.ice_instance != nullptr) leg.ice_instance->OnBindingResponse(StunMessage(pdu), local, sender, port);
}

void IceEngine::OnTcpRelayMedia(connection& leg, const host_port& local, const host_port& sender, rtp_port& port) {
  IceInstance* in = leg.ice_instance;
  // Once a peer has accepted relay media, later packets for the instance stop here, before the
  // candidate lookup.
  if (in == nullptr || in->tcp_relay_seen_) return;
  // Any transport mode other than 2 gives null too, and so ends in the same "unknown" branch as a
  // failed lookup.
  IceCandidate* l = port.get_transport_mode() == 2 ? in->LocalCandidateFor(local, port.get_setup_role()) : nullptr;
  if (l == nullptr) {
    if (in->diagnostics_)
      SIP_LOG(5, "ICE: OnTcpRelayMedia: Received unknown local TCP candidate %s!\n", ip_port_to_text(local).c_str());
    return;
  }
  // The first peer to accept ends the search; if none does, the flag stays unset and the next
  // packet tries again.
  for (IcePeer& peer : in->peers_) {
    if (peer.OnTcpRelayMedia(l, sender)) {
      in->tcp_relay_seen_ = 1;
      return;
    }
  }
}

// Reads the leg's own list, so it needs no ICE instance.
int IceEngine::CandidatePairCount(const connection& leg) { return leg.candidate_pairs.count(); }
