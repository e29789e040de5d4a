#include "core/pending.h"
#include "sip/ice_engine.h"

// The leg's own check handling and the TURN answers of a port.
void IceEngine::OnPortRelayMessage(rtp_port&, port_stun_message, int, const str&, const host_port&, bool, bool) {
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
void IceEngine::OpenTurnPermissions(IcePeer&) { PENDING("IceEngine::OpenTurnPermissions"); }
str IceEngine::AddTcpConnection(IceInstance&, const host_port&, const str&) {
  PENDING("connection::add_tcp_connection");
  return str();
}
