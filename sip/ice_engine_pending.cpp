#include "core/pending.h"
#include "sip/ice_engine.h"

bool IceEngine::AllocatePortAddresses(rtp_port&) {
  PENDING("IceEngine::AllocatePortAddresses");
  return false;
}
void IceEngine::OnPortStunMessage(rtp_port&, port_stun_message, int, const str&, const host_port&, bool, bool) {
  PENDING("IceEngine::OnPortStunMessage");
}
str IceEngine::WrapForRelay(rtp_port&, bool, const str& data, host_port&, str&) {
  PENDING("IceEngine::WrapForRelay");
  return data;
}
bool IceEngine::IsPortTurnServer(rtp_port&, bool, const str&) {
  PENDING("IceEngine::IsPortTurnServer");
  return false;
}
void IceEngine::StartMsIce(rtp_port&, int) { PENDING("IceEngine::StartMsIce"); }
void IceEngine::ProbeAlternativeAddress(rtp_port&, const host_port&) { PENDING("IceEngine::ProbeAlternativeAddress"); }
void IceEngine::ReleasePortRelays(rtp_port&) { PENDING("IceEngine::ReleasePortRelays"); }
void IceEngine::OnICMP(connection&, const host_port&, const host_port&, rtp_port&) {
  PENDING("IceInstance::OnICMP");
}
void IceEngine::OnBindingRequest(connection&, const str&, const host_port&, const host_port&, rtp_port&) {
  PENDING("IceInstance::OnBindingRequest");
}
void IceEngine::OnBindingResponse(connection&, const str&, const host_port&, const host_port&, rtp_port&) {
  PENDING("IceInstance::OnBindingResponse");
}
void IceEngine::OnTcpRelayMedia(connection&, const host_port&, const host_port&, rtp_port&) {
  PENDING("IceInstance::OnTcpRelayMedia");
}
int IceEngine::CandidatePairCount(const connection&) {
  PENDING("IceEngine::CandidatePairCount");
  return 0;
}
