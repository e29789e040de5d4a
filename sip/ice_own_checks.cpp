// The checks of a leg's own (MS-ICE version 1) path as they arrive on its
// media ports: the peer's Binding Requests, authenticated by the names and
// password of one of our pairs and answered to their source, and the
// answers to our checks, which must come from where the check went and
// carry the peer's integrity.

#include "core/encode.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/stun_codec.h"
#include "sip/sip.h"

namespace {

const char* path_name(bool rtp) { return rtp ? "RTP" : "RTCP"; }

// The pair whose local name of the path's component is the USERNAME.
TransportAddressPair* pair_of_name(connection& leg, const str& username, bool rtp, bool log) {
  for (TransportAddressPair& p : leg.candidate_pairs) {
    if (p.local == nullptr || p.remote == nullptr) continue;
    if (p.GetComponentFromLocalName(username, log) == (rtp ? 1 : 2)) return &p;
  }
  return nullptr;
}

// An answer in the request's own dialect (its transaction id), to the
// request's source, on the path it came by.
void answer(rtp_port& port, const StunMessage& request, TransportAddressPair* pair, int error,
            const host_port& source, bool rtp, bool log) {
  StunMessage m(error == 0 ? 0x0101 : 0x0111, request.transaction_id);
  m.username = request.username;
  if (error == 0) {
    const str address = stun_encode_ipv4_address(source.address, source.port);
    if (m.dialect() == stun_integrity::rfc5389) m.xor_mapped_address = m.DecodeXorAddress(address);
    else m.mapped_address = address;
    m.key = pair->local->password;
  } else {
    m.error_code = stun_error_code_value(error, error == 431   ? StunReason::kIntegrityCheckFailure
                                                : error == 401 ? StunReason::kUnauthorized
                                                               : str("Stale Credentials"));
  }
  if (!request.fingerprint.empty()) m.fingerprint = str("true");
  str data = m.Encode();
  host_port to = source;
  str wrapper;
  if (pair != nullptr && pair->local->relayed) data = port.add_turn_wrapper(rtp, data, to, wrapper);
  if (log)
    SIP_LOG(5, "Sending %s %s for %s to %s\n", error == 0 ? "BINDING_RESPONSE" : "BINDING_ERROR_RESPONSE",
            hex_encode(m.transaction_id).c_str(), path_name(rtp), ip_port_to_text(source).c_str());
  if (rtp) port.send_rtp_pdu(data, to, wrapper);
  else port.send_rtcp_pdu(data, to, wrapper);
}

}  // namespace

void connection::on_own_binding_request(rtp_port& port, const str& pdu, const host_port& source, bool rtp,
                                        bool log) {
  const StunMessage m(pdu);
  TransportAddressPair* pair = pair_of_name(*this, m.username, rtp, log);
  if (pair == nullptr) {
    if (log) SIP_LOG(5, "connection: binding request from %s names no pair\n", ip_port_to_text(source).c_str());
    answer(port, m, nullptr, 430, source, rtp, log);
    return;
  }
  if (m.message_integrity.empty()) {
    answer(port, m, nullptr, 401, source, rtp, log);
    return;
  }
  if ((!m.fingerprint.empty() && !m.CheckFingerprint()) || !m.CheckIntegrity(pair->local->password)) {
    if (log) SIP_LOG(5, "connection: binding request from %s failed its check\n", ip_port_to_text(source).c_str());
    answer(port, m, nullptr, 431, source, rtp, log);
    return;
  }
  const int c = rtp ? 1 : 2;
  host_port& destination = c == 1 ? pair->destination1 : pair->destination2;
  if (!(destination == source)) {
    // The peer is reached at the address its check came from.
    if (log)
      SIP_LOG(5, "connection: pair %d learns %s for %s\n", pair->key, ip_port_to_text(source).c_str(),
              path_name(rtp));
    destination = source;
  }
  answer(port, m, pair, 0, source, rtp, log);
  pair->UpdateState(1, c, log);
  note_check_progress();
}

void connection::on_own_binding_response(const str& pdu, const host_port& source, bool rtp, bool log) {
  const StunMessage m(pdu);
  TransportAddressPair* pair = nullptr;
  int c = 0;
  for (TransportAddressPair& p : candidate_pairs) {
    c = p.component_of_transaction(m.transaction_id);
    if (c != 0 && p.get_transaction_id(c).equals(m.transaction_id, true)) {
      pair = &p;
      break;
    }
  }
  if (pair == nullptr || c != (rtp ? 1 : 2) || pair->remote == nullptr) {
    if (log) SIP_LOG(5, "connection: binding response %s answers no check\n", hex_encode(m.transaction_id).c_str());
    return;
  }
  const host_port& destination = c == 1 ? pair->destination1 : pair->destination2;
  if (!(destination == source)) {
    if (log)
      SIP_LOG(5, "connection: binding response of pair %d from %s, not from %s\n", pair->key,
              ip_port_to_text(source).c_str(), ip_port_to_text(destination).c_str());
    return;
  }
  // An answer counts only with the peer's integrity.
  if (m.message_integrity.empty() || !m.CheckIntegrity(pair->remote->password) ||
      (!m.fingerprint.empty() && !m.CheckFingerprint())) {
    if (log) SIP_LOG(5, "connection: binding response of pair %d failed its check\n", pair->key);
    return;
  }
  pair->stop_timer(c);
  if (m.type != 0x0101) {
    if (log)
      SIP_LOG(5, "connection: pair %d refused with %d\n", pair->key, stun_error_code_of(m.error_code));
    pair->UpdateState(4, c, log);
  } else {
    pair->UpdateState(3, c, log);
  }
  note_check_progress();
}

void connection::on_own_path_check(sip& stack, rtp_port& port, bool request, int leg_id, const str& pdu,
                                   const host_port& sender, bool rtp, bool log) {
  connection* leg = stack.connections.find_by_id(leg_id);
  if (leg == nullptr || !leg->ice || leg->remote_ice) return;
  if (request) leg->on_own_binding_request(port, pdu, sender, rtp, log);
  else leg->on_own_binding_response(pdu, sender, rtp, log);
}
