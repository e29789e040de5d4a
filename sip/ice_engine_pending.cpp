#include "core/pending.h"
#include "sip/ice_engine.h"

// The MS-ICE start of a port, its alternative addresses and TCP media
// connections.
void IceEngine::StartMsIce(rtp_port&, int) { PENDING("IceEngine::StartMsIce"); }
void IceEngine::ProbeAlternativeAddress(rtp_port&, const host_port&) { PENDING("IceEngine::ProbeAlternativeAddress"); }
str IceEngine::AddTcpConnection(IceInstance&, const host_port&, const str&) {
  PENDING("connection::add_tcp_connection");
  return str();
}
