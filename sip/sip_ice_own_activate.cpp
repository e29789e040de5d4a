// The switch of a leg's media to the port and destinations of its chosen
// candidate pair: a relayed local candidate sends through a channel of the
// port's relay.

#include "sip/base/sip_tools.h"
#include "sip/connection_list.h"
#include "sip/ice/ice_candidate.h"

namespace {

host_port address_of(const str& text) {
  return host_port(ip_from_text(host_of_host_port(text)), port_of_host_port(text).to_int(0));
}

}  // namespace

void connection::activate_port(const str& name, int kind, const str& rtp_address, const str& rtcp_address) {
  SIP_LOG(5, "connection::activate_port: name=%s, kind=%d, rtp=%s, rtcp=%s\n", name.c_str(), kind,
          rtp_address.c_str(), rtcp_address.c_str());
  rtp_port* port = find_port_by_name(name);
  if (port == nullptr) port = &rtp;
  if (!port->same_port(rtp)) {
    // Media of the leg runs on its one port.
    SIP_LOG(4, "connection::activate_port: %s is not the leg's media port; kept %s\n", name.c_str(),
            rtp->name.c_str());
    port = &rtp;
  }
  if (kind != IceCandidate::kRelayed) {
    IceEngine::UnbindRelayChannels(*port);
    return;
  }
  if (!IceEngine::BindRelayChannel(*port, true, address_of(rtp_address)))
    SIP_LOG(4, "connection::activate_port: %s has no relay for %s\n", port->data().name.c_str(), rtp_address.c_str());
  if (!rtcp_address.empty()) IceEngine::BindRelayChannel(*port, false, address_of(rtcp_address));
}
