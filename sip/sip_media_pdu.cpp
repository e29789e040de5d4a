// Packets that lid delivers on the media port of a call leg that uses ICE:
// its ICMP reports, STUN and TURN messages, and the MS-TURN and RFC 4571
// framing of TCP media ports. What ICE does with them is the engine's.

#include <cstdint>

#include "core/encode.h"
#include "core/ip.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/stun_codec.h"
#include "sip/sip.h"

namespace {

// An IPv4 address attribute: a zero byte, family 1, port, four bytes.
bool ipv4_address_attribute(const str& value, host_port& out) {
  switch (stun_ipv4_address(value, out)) {
    case stun_address_result::ok:
      return true;
    case stun_address_result::wrong_size:
      SIP_LOG(3, "ICE: address attribute of %d bytes\n", value.length());
      return false;
    case stun_address_result::not_ipv4:
      SIP_LOG(3, "ICE: address family %d is not IPv4\n", static_cast<uint8_t>(value[1]));
      return false;
  }
  return false;
}

str transaction_id(const str& pdu) { return hex_encode(pdu.substr(4, 16)); }

const char* path_name(bool rtp) { return rtp ? "RTP" : "RTCP"; }

// Where a packet arrived, and for which leg and port.
struct media_arrival {
  sip& s;
  connection& leg;
  rtp_port& port;
  host_port local, sender;
  bool rtp;
  int diagnostics;
  bool log;
};

void media_pdu(sip& s, connection& leg, rtp_port& port, const str& pdu, host_port local, host_port sender,
               bool rtp);

// The packet again, as the next layer of the framing: it carries a packet.
void inner_pdu(const media_arrival& a, const str& pdu, host_port local, host_port sender) {
  media_pdu(a.s, a.leg, a.port, pdu, local, sender, a.rtp);
}

str sender_text(const media_arrival& a) { return ip_port_to_text(a.sender); }

void icmp_report(const media_arrival& a) {
  if (a.log)
    SIP_LOG(5, "Received ICMP for %s from %s on %s\n", path_name(a.rtp), sender_text(a).c_str(),
            a.port->rtp_name.c_str());
  if (!a.port.HandleTurnICMP(a.rtp, ip_to_text(a.sender.address)) && a.leg.remote_ice)
    IceEngine::OnICMP(a.leg.ice_instance, a.local, a.sender);
}

void binding_request(const media_arrival& a, const str& pdu) {
  connection& leg = a.leg;
  if (leg.remote_ice) {
    if (a.log)
      SIP_LOG(5, "Received STUN binding request %s for %s from %s on %s\n", transaction_id(pdu).c_str(),
              path_name(a.rtp), sender_text(a).c_str(), a.port->rtp_name.c_str());
    IceEngine::OnBindingRequest(leg.ice_instance, pdu, a.local, a.sender, a.port);
  } else if (a.diagnostics >= 32 || !leg.checks_done) {
    if (a.diagnostics >= 32 || leg.candidate_pairs.count() > 0)
      a.port.process_binding_request(leg.id, pdu, ip_to_text(a.sender.address), a.sender.port, a.rtp, a.log);
  }
}

void binding_response(const media_arrival& a, const str& pdu, bool error) {
  connection& leg = a.leg;
  if (leg.remote_ice) {
    if (a.log && !error) {
      SIP_LOG(5, "Received STUN binding reponse %s for %s from %s on %s\n", transaction_id(pdu).c_str(),
              path_name(a.rtp), sender_text(a).c_str(), a.port->rtp_name.c_str());
    } else if (a.log) {
      const int code = stun_error_code_of(StunMessage(pdu).error_code);
      SIP_LOG(5, "Received STUN binding error reponse %s error code %d for %s from %s on %s\n",
              transaction_id(pdu).c_str(), code, path_name(a.rtp), sender_text(a).c_str(),
              a.port->rtp_name.c_str());
    }
    IceEngine::OnBindingResponse(leg.ice_instance, pdu, a.local, a.sender, a.port);
  } else if (a.diagnostics >= 32 || !leg.checks_done) {
    a.port.process_binding_response(leg.id, pdu, ip_to_text(a.sender.address), a.sender.port, a.rtp, a.log);
  }
}

// A TURN data indication: the MS-TURN form names the peer in its remote
// address, the RFC 5766 form in XOR-PEER-ADDRESS.
void data_indication(const media_arrival& a, const str& pdu, bool xor_peer) {
  const StunMessage m(pdu);
  host_port sender = a.sender;
  if (xor_peer) {
    if (m.remote_address.length() == 8) sender = StunAddress(m.remote_address, m.transaction_id).address();
  } else {
    host_port peer;
    if (!m.remote_address.empty() && ipv4_address_attribute(m.remote_address, peer)) sender = peer;
  }
  if (a.log)
    SIP_LOG(5, "Received TURN data indication message %s for %s from remote address %s\n",
            transaction_id(pdu).c_str(), path_name(a.rtp), ip_port_to_text(sender).c_str());
  const host_port local = a.rtp ? a.port->relayed_rtp : a.port->relayed_rtcp;
  if (!m.data.empty()) inner_pdu(a, m.data, local, sender);
}

// What is not a STUN message: the relay's ChannelData, or on a TCP port
// media, the pseudo-TLS handshake or RFC 4571 frames.
void other_pdu(const media_arrival& a, const str& pdu, int t) {
  rtp_port& port = a.port;
  const bool tcp = port.get_transport_mode() == kTransportTcp;
  if (t >= 0x4000 && t <= 0x7fff && !tcp) {
    // ChannelData of the port's relay: the channel names the peer.
    host_port peer;
    const int length = stun_get16(pdu, 2);
    if (4 + length <= pdu.length() && IceEngine::RelayChannelPeer(port, a.rtp, t, peer))
      inner_pdu(a, pdu.substr(4, length), a.rtp ? port->relayed_rtp : port->relayed_rtcp, peer);
    else if (a.log)
      SIP_LOG(5, "Received data of unknown channel %d on port %s\n", t, port->rtp_name.c_str());
    return;
  }
  if (!tcp) {
    if (a.log) SIP_LOG(5, "Received unknown STUN packet with code %d on port %s\n", t, port->rtp_name.c_str());
    return;
  }
  if (static_cast<uint8_t>(pdu[0]) == 0x80) {
    IceEngine::OnTcpRelayMedia(a.leg.ice_instance, a.local, a.sender, port);
  } else if (static_cast<uint8_t>(pdu[0]) == 0x16) {
    port.process_pseudo_tls_handshake(pdu, a.log);
  } else if (pdu.length() - 2 >= t) {
    // RFC 4571: a 16-bit length, the frame, perhaps further frames.
    if (a.log) SIP_LOG(5, "Received framed TCP packet for %s\n", path_name(a.rtp));
    inner_pdu(a, pdu.substr(2, t), a.local, a.sender);
    const str rest = pdu.substr(2 + t);
    if (!rest.empty()) inner_pdu(a, rest, a.local, a.sender);
  } else if (a.log) {
    SIP_LOG(5, "Received unknown STUN packet with code %d on port %s\n", t, port->rtp_name.c_str());
  }
}

void media_pdu(sip& s, connection& leg, rtp_port& port, const str& pdu, host_port local, host_port sender,
               bool rtp) {
  const int d = s.sip_setting_int(sid::ice_diagnostics, 0);
  const media_arrival a{s, leg, port, local, sender, rtp, d, d > 0};
  if (pdu.length() < 20) {
    if (pdu == "ICMP") icmp_report(a);
    return;
  }
  const int t = stun_get16(pdu, 0);
  switch (t) {
    case 0x0001: binding_request(a, pdu); break;
    case 0x0101:
    case 0x0111: binding_response(a, pdu, t == 0x0111); break;
    case 0x0103: port.process_turn_allocate_response(pdu, rtp, a.log); break;
    case 0x0113: port.process_turn_allocate_error(pdu, rtp, a.log); break;
    case 0x0106:
    case 0x0116:
      SIP_LOG(5, "Received SET_ACTIVE_DESTINATION%s_RESPONSE for %s\n", t == 0x0116 ? "_ERROR" : "",
              path_name(rtp));
      port.process_turn_set_act_dest_response(pdu, rtp, a.log);
      break;
    case 0x0115: data_indication(a, pdu, false); break;
    case 0x0017: data_indication(a, pdu, true); break;
    case 0x0104:
    case 0x0114:
    case 0x0108:
    case 0x0118:
    case 0x0109:
    case 0x0119:
      // Refresh, permission and channel answers of the port's relay.
      IceEngine::HandlePortRelayAnswer(port, pdu, a.log);
      break;
    case 0x0200:
    case 0x0300:
      if (a.log) SIP_LOG(5, "Received %s TCP packet for %s\n", t == 0x0200 ? "TURN" : "end-to-end", path_name(rtp));
      inner_pdu(a, pdu.substr(4, stun_get16(pdu, 2)), local, sender);
      break;
    default: other_pdu(a, pdu, t); break;
  }
  if (leg.checks_done) {
    if (a.log) SIP_LOG(5, "Connectivity Check done!\n");
    s.end_connectivity_check(leg.id);
  }
}

}  // namespace

void sip::deliver_media_pdu(connection& leg, rtp_port& port, const str& pdu, const str& remote, bool rtp) {
  // Without ICE the port keeps its packets to itself.
  if (!leg.ice) return;
  const host_port sender(ip_from_text(host_of_host_port(remote)), port_of_host_port(remote).to_int(0));
  const host_port local = rtp ? port.local_rtp_address() : port.local_rtcp_address();
  media_pdu(*this, leg, port, pdu, local, sender, rtp);
}
