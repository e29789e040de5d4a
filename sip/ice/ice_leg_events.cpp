// What the media dispatcher hands to the ICE instance of a call leg.

#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/stun_codec.h"

// Passes packet events from the media side on to the call leg's ICE instance and drops them when
// there is none. OnICMP and the request handler only forward, while the relay handler searches the
// instance's peers itself.
void IceEngine::OnICMP(IceInstance* instance, const host_port& local, const host_port& sender) {
  if (instance != nullptr) instance->OnICMP(local, sender);
}

void IceEngine::OnBindingRequest(IceInstance* instance, const str& pdu, const host_port& local,
                                 const host_port& sender, rtp_port& port) {
  if (instance != nullptr) instance->OnBindingRequest(StunMessage(pdu), local, sender, port);
}

void IceEngine::OnBindingResponse(IceInstance* instance, const str& pdu, const host_port& local,
                                  const host_port& sender, rtp_port& port) {
  // The port's own binding exchange is tried first and needs no instance; a response taken there
  // never reaches the leg's checks.
  if (HandlePortBindingResponse(port, pdu, sender, false)) return;
  if (instance != nullptr) instance->OnBindingResponse(StunMessage(pdu), local, sender, port);
}

void IceEngine::OnTcpRelayMedia(IceInstance* in, const host_port& local, const host_port& sender,
                                rtp_port& port) {
  if (in == nullptr || in->tcp_relay_seen_) return;
  IceCandidate* l = port.get_transport_mode() == 2 ? in->LocalCandidateFor(local, port.get_setup_role()) : nullptr;
  if (l == nullptr) {
    if (in->diagnostics_)
      SIP_LOG(5, "ICE: OnTcpRelayMedia: Received unknown local TCP candidate %s!\n", ip_port_to_text(local).c_str());
    return;
  }
  for (IcePeer& peer : in->peers_) {
    if (peer.OnTcpRelayMedia(l, sender)) {
      // One hit is enough: with the flag set, later relay media returns at the top.
      in->tcp_relay_seen_ = 1;
      return;
    }
  }
}
