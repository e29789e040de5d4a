// Relay permissions towards a peer's candidates, the TCP media ports of
// active TCP pairs, and the admission and commit steps of the leg's
// bandwidth.

#include "core/encode.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/stun_codec.h"

namespace {

// A Binding Request that opens the relay's way to the destination: a
// zero MESSAGE-INTEGRITY and no key.
str permission_request() {
  StunMessage m(0x0001, str());
  m.message_integrity = str('\0', 20);
  return m.Encode();
}

}  // namespace

// Sends up to two copies: one straight to the address and one through the relay, each opening its
// own way.
void IceEngine::SendPermissionRequest(rtp_port& port, const host_port& address, bool direct, bool rtp) {
  const str request = permission_request();
  SIP_LOG(6, "SEND_REQUEST for %s (%s) on port %s\n", ip_port_to_text(address).c_str(), rtp ? "RTP" : "RTCP",
          port->rtp_name.c_str());
  host_port destination = address;
  str wrapper("\x02\x00", 2);
  if (direct) {
    if (rtp) port.send_rtp_pdu(request, destination, wrapper);
    else port.send_rtcp_pdu(request, destination, wrapper);
  }
  // May replace the destination with the relay's server, which is why a copy of the address is
  // passed. If nothing changed, returning below avoids a second direct copy.
  const str wrapped = port.add_turn_wrapper(rtp, request, destination, wrapper);
  // Without a relay there is nothing more to open.
  if (destination == address && wrapped == request) return;
  if (rtp) port.send_rtp_pdu(wrapped, destination, wrapper);
  else port.send_rtcp_pdu(wrapped, destination, wrapper);
}

void IceEngine::OpenTurnPermissions(const sip_config& config, IcePeer& peer) {
  SIP_LOG(6, "connection::open_turn_permissions\n");
  IceInstance* in = peer.owner_;
  if (in == nullptr) return;
  const bool support_rtcp = config.setting_on(sid::support_rtcp);
  rtp_port* main_port = in->FindPort(in->port_name_);
  rtp_port* relay = in->FindPort(in->relay_port_name_);
  // Zero means no restriction. Otherwise bit 4 admits UDP candidates and bit 16 TCP ones: a mask
  // of 4 skips TCP, and a mask of 1 skips both.
  const int mask = config.setting(sid::ice_diagnostics).to_int(0) & 0x1f;
  for (const IceCandidate& c : peer.candidates_) {
    // UDP candidates are served by the main port, both directly and through its relay. TCP ones
    // use the relay port and get no direct copy.
    const bool udp = c.transport != 2;
    rtp_port* port = udp ? main_port : relay;
    if (port == nullptr) continue;
    if (mask != 0 && (mask & (udp ? 4 : 16)) == 0) continue;
    if (c.component == 2) {
      if (support_rtcp) SendPermissionRequest(*port, c.address, udp, false);
    } else {
      SendPermissionRequest(*port, c.address, udp, true);
    }
  }
}

void IceEngine::SetRemoteSiteAddresses(IceInstance& in, const str& tag, turn_allocation& record, int transport) {
  if (!in.bandwidth_check_) return;
  IcePeer* peer = in.FindPeer(tag);
  if (peer == nullptr) return;
  bool site = false, relayed = false;
  // The first host candidate and the first relayed one win. A host candidate counts whatever its
  // transport, a relayed one must have the transport asked for.
  for (const IceCandidate& c : peer->candidates_) {
    if (c.transport != transport && c.type != IceCandidate::kHost) continue;
    if (c.component != 0 && c.component != 1) continue;
    if (c.type == IceCandidate::kHost && !site) {
      record.rem_site = c.address;
      site = true;
    } else if (c.type == IceCandidate::kRelayed && !relayed) {
      record.rem_relay = c.address;
      relayed = true;
    }
    // Set for each candidate that passes the filters. Once a site address is found it stays 0; if
    // none passes, the record keeps its old type.
    record.type = site ? 0 : -1;
  }
}

void IceInstance::UpdatePeerBandwidth(const str& tag, turn_allocation& record, int transport) {
  IceEngine::SetRemoteSiteAddresses(*this, tag, record, transport);
}

namespace {

// The entry of a record that rules a candidate: relay or site, local or
// remote.
const site_bandwidth& entry_for(const turn_allocation& record, const IceCandidate& c, bool remote) {
  // Candidates of any kind but relayed, reflexive ones included, fall under the site entries.
  if (c.type == IceCandidate::kRelayed) return remote ? record.remote_relay : record.local_relay;
  return remote ? record.remote_site : record.local_site;
}

}  // namespace

// False means that neither record admits the call. Otherwise candidates are marked as restricted
// but stay in their lists.
bool IceInstance::CheckBandwidth(IcePeer& peer, bool& redirect) {
  redirect = false;
  if (!bandwidth_check_) return true;
  turn_allocation udp, tcp;
  rtp_port* main_port = FindPort(port_name_);
  rtp_port* relay = FindPort(relay_port_name_);
  if (!tcp_only_ && main_port != nullptr) udp = (*main_port)->turn;
  if (relay != nullptr) tcp = (*relay)->turn;
  // If neither record asks for a check, the flag goes off and a later call returns at once, unless
  // it has been set again.
  bandwidth_check_ = udp.bw_check_enabled || tcp.bw_check_enabled ? 1 : 0;
  if (!bandwidth_check_) return true;
  // Set before the refusal below, so the caller can see a redirect together with a false result.
  redirect = udp.pstn_failover || tcp.pstn_failover;
  if (!udp.ok && !tcp.ok) return false;
  peer.bandwidth_restricted_udp_ = !udp.remote_site.valid;
  peer.bandwidth_restricted_tcp_ = !tcp.remote_site.valid;
  for (IceCandidate& c : peer.candidates_)
    c.bandwidth_restricted = !entry_for(c.transport == 2 ? tcp : udp, c, true).valid;
  for (IceCandidate& c : candidates_) c.bandwidth_restricted = !entry_for(c.transport == 2 ? tcp : udp, c, false).valid;
  return true;
}

void IceInstance::ReleaseUnselected(IcePeer& peer) { IceEngine::DumpCheckList(*this, &peer); }

void IceEngine::DumpCheckList(IceInstance& in, IcePeer* peer) {
  if (peer == nullptr) return;
  peer->StopConnectivityCheck();
  // Without an active pair for component 1 nothing is discarded, though the connectivity check has
  // already been stopped.
  IceCandidatePair* selected = peer->GetActivePair(1, true);
  if (selected == nullptr) return;
  const int transport = selected->local->transport;
  const int relayed = selected->local->is_relayed;
  // Media goes directly over UDP, so the allocation of that port is no longer needed.
  if (transport != 2 && !relayed)
    if (rtp_port* port = in.FindPort(selected->port_id)) port->release_turn_resources();
  // Keys of the nominated ends. If a component has several nominated pairs, the last one in the
  // list decides.
  int rtp_local = 0, rtp_remote = 0, rtcp_local = 0, rtcp_remote = 0;
  for (auto it = peer->check_list_.begin(); it.valid();) {
    if (it->nominated) {
      if (it->local->component == 2) {
        rtcp_local = it->local->key;
        rtcp_remote = it->remote->key;
      } else {
        rtp_local = it->local->key;
        rtp_remote = it->remote->key;
      }
      ++it;
      continue;
    }
    // For TCP, a relayed and a direct connection count as different kinds. The port of such a pair
    // is closed along with it, while a pair of the same kind leaves its port alone.
    const bool other_kind =
        it->local->transport != transport || (transport == 2 && it->local->is_relayed != relayed);
    // The leg's main port stays whatever happens to the pairs on it.
    if (other_kind && !(it->port_id == in.port_name_))
      for (auto p = in.ports_.begin(); p.valid(); ++p)
        if ((*p)->rtp_name == it->port_id) {
          in.ports_.erase(p);
          break;
        }
    it = peer->check_list_.erase(it);
  }
  auto kept = [](int key, int a, int b) { return key == a || key == b; };
  // Just nominated pairs are left by now; this removes the surplus ones. With RTP pairs of local
  // keys 3 and 5, key 5 was noted last, so the pair with 3 goes unless RTCP uses that key. Pairs
  // go before candidates because they point at them.
  for (auto it = peer->check_list_.begin(); it.valid();) {
    if (!kept(it->local->key, rtp_local, rtcp_local) || !kept(it->remote->key, rtp_remote, rtcp_remote))
      it = peer->check_list_.erase(it);
    else ++it;
  }
  // Queued checks could refer to pairs that were just removed.
  peer->triggered_checks_.clear();
  // Other peers' pairs point at the local candidates too: those stay while
  // further peers exist.
  if (in.peers_.count() == 1)
    for (auto it = in.candidates_.begin(); it.valid();) {
      if (!kept(it->key, rtp_local, rtcp_local)) it = in.candidates_.erase(it);
      else ++it;
    }
  for (auto it = peer->candidates_.begin(); it.valid();) {
    if (!kept(it->key, rtp_remote, rtcp_remote)) it = peer->candidates_.erase(it);
    else ++it;
  }
  SIP_LOG(5, "Check list size: %d, loc candidates size: %d, rem candidates size: %d\n", peer->check_list_.count(),
          in.candidates_.count(), peer->candidates_.count());
}

// Returns the name of the port that serves the destination. A repeated call for the same remote
// address finds the existing connection, and an empty name means there is no relay port to copy
// the settings from.
str IceEngine::AddTcpConnection(IceInstance& in, const host_port& destination, const str& suffix) {
  const str remote = ip_port_to_text(destination);
  for (rtp_port& p : in.ports_)
    if (p.get_transport_mode() == kTransportTcp && p->remote_tcp_address.equals(remote)) return p->rtp_name;
  rtp_port* relay = in.FindPort(in.relay_port_name_);
  if (relay == nullptr) return str();
  rtp_port port(relay->owner(), in.stream_name_);
  const str name = in.port_name_ + suffix;
  SIP_LOG(6, "connection::add_tcp_connection adding %s\n", name.c_str());
  // The role must be set before setup_tcp_port(), which reads it to choose between connecting and
  // listening.
  port.set_setup_role(kSetupActive);
  port.set_transport_mode(kTransportTcp);
  port.set_tcp_connection_mode(kConnectionNew);
  port->leg_id = (*relay)->leg_id;
  port->ice = true;
  list<str> addresses;
  addresses.push_back(remote);
  port.setup_tcp_port(name, relay->get_rtp_port(), relay->get_rtcp_port(), (*relay)->connection_number, addresses,
                      str(), str());
  // The list takes a counted handle, so the connection outlives the local one.
  in.ports_.push_back(port);
  return name;
}
