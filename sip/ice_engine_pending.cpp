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
str media_candidate::attribute_line(int) const {
  PENDING("media_candidate::attribute_line");
  return str();
}
str IcePeer::CheckListText() const {
  PENDING("IcePeer::CheckListText");
  return str();
}
TransportAddressPair* IcePeer::GetValidPair(int, bool) {
  PENDING("IcePeer::GetValidPair");
  return nullptr;
}
TransportAddressPair* IcePeer::GetCompanion(const TransportAddressPair&, bool) {
  PENDING("IcePeer::GetCompanion");
  return nullptr;
}
void IcePeer::NominateBestCandidates() { PENDING("IcePeer::NominateBestCandidates"); }
void IcePeer::PrepareChecks() { PENDING("IcePeer::PrepareChecks"); }
void IcePeer::StartConnectivityCheck(int, bool) { PENDING("IcePeer::StartConnectivityCheck"); }
int IceInstance::AggregateState() const {
  PENDING("IceInstance::AggregateState");
  return 0;
}
bool IceInstance::CheckBandwidth(IcePeer&, bool& redirect) {
  PENDING("IceInstance::CheckBandwidth");
  redirect = false;
  return true;
}
IcePeer* IceInstance::FindPeer(const str&) {
  PENDING("IceInstance::FindPeer");
  return nullptr;
}
IcePeer* IceInstance::FindPeerByUfrag(const str&) {
  PENDING("IceInstance::FindPeerByUfrag");
  return nullptr;
}
void IceEngine::PopulateLocalCandidates(IceInstance&, const str&) { PENDING("IceEngine::PopulateLocalCandidates"); }
IcePeer* IceEngine::PopulatePeerCandidates(IceInstance&, const str&, const str&, const str&, const list<str>&,
                                           const str&) {
  PENDING("IceEngine::PopulatePeerCandidates");
  return nullptr;
}
void IceEngine::OpenTurnPermissions(IcePeer&) { PENDING("IceEngine::OpenTurnPermissions"); }
void IceInstance::ReleaseUnselected(IcePeer&) { PENDING("IceInstance::ReleaseUnselected"); }
