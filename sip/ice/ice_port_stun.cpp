// The server-reflexive addresses of a media port: a Binding Request from
// its RTP and RTCP paths to the port's STUN server, retried, and the mapped
// addresses read from the server's answers; probes of the peer's
// alternative addresses; the restart of a port's allocation.

#include "Common/eventloop/timer.h"
#include "core/encode.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/ice_port_private.h"
#include "sip/ice/stun_codec.h"

namespace {

constexpr int kRetryMs = 500;
constexpr int kTransmissions = 4;
// A port whose allocation keeps failing is given up after these restarts.
constexpr int kMaxAllocationRestarts = 3;

// One outstanding request of a port's path.
struct port_binding {
  rtp_port port;
  bool rtp = true;
  str transaction_id;
  str request;
  host_port server;
  int sent = 0;
  bool probe = false;  // an alternative address of the peer, not the server
  timeout retry;
};

list<port_binding>& bindings() {
  static list<port_binding> all;
  return all;
}

bool waits(const rtp_port& port) {
  for (const port_binding& b : bindings())
    if (b.port.same_port(port) && !b.probe) return true;
  return false;
}

void finish(list<port_binding>::iterator it) {
  rtp_port port = it->port;
  const bool probe = it->probe;
  bindings().erase(it);
  if (!probe) ice_port_maybe_done(port);
}

void send(port_binding& b) {
  ++b.sent;
  if (b.rtp) b.port.send_rtp_pdu(b.request, b.server, str());
  else b.port.send_rtcp_pdu(b.request, b.server, str());
}

void on_retry(void* entry, void*) {
  for (auto it = bindings().begin(); it.valid(); ++it) {
    if (&*it != entry) continue;
    if (it->sent >= kTransmissions) {
      SIP_LOG(4, it->probe ? "STUN: no answer from alternative address %s for %s of %s\n"
                           : "STUN: no answer from %s for %s of %s\n",
              ip_port_to_text(it->server).c_str(), it->rtp ? "RTP" : "RTCP", it->port->rtp_name.c_str());
      finish(it);
      return;
    }
    send(*it);
    timeout::start(it->retry, __FILE__, __LINE__, __func__, kRetryMs, on_retry, 0, &*it, nullptr);
    return;
  }
}

// The server text "host:port" as an address; names are not looked up here.
bool server_address(const str& text, host_port& out) {
  const str host = host_of_host_port(text);
  if (!is_ipv4_literal(host)) return false;
  const int port = port_number_of_text(port_of_host_port(text));
  out = host_port(ip_from_text(host), port > 0 ? port : 3478);
  return true;
}

void start(rtp_port& port, bool rtp, const host_port& server, bool probe = false) {
  port_binding& b = *bindings().emplace_back();
  b.port = port;
  b.rtp = rtp;
  b.server = server;
  b.probe = probe;
  // A probe goes to a peer of the older dialect: a classic request.
  StunMessage m(0x0001, probe ? str() : stun_rfc5389_transaction_id());
  if (!probe) m.fingerprint = str("true");
  b.transaction_id = m.transaction_id;
  b.request = m.Encode();
  send(b);
  timeout::start(b.retry, __FILE__, __LINE__, __func__, kRetryMs, on_retry, 0, &b, nullptr);
}

list<rtp_port>& completions() {
  static list<rtp_port> all;
  return all;
}

timeout& completion_timer() {
  static timeout t;
  return t;
}

void on_completion(void*, void*) {
  list<rtp_port> due = completions();
  completions().clear();
  for (rtp_port& port : due) port.set_stun_done();
}

void complete_later(rtp_port& port) {
  completions().push_back(port);
  if (!completion_timer().armed())
    timeout::start(completion_timer(), __FILE__, __LINE__, __func__, 0, on_completion, 0, nullptr, nullptr);
}

}  // namespace

void ice_port_maybe_done(rtp_port& port) {
  if (!waits(port) && !ice_port_relay_pending(port)) port.set_stun_done();
}

bool IceEngine::AllocatePortAddresses(rtp_port& port) {
  // Only ICE ports hear the answers (the media dispatcher passes packets of
  // ICE legs only); others go on without waiting.
  if (!port->ice) return false;
  for (const str& text : port->alternative_addresses) {
    host_port alternative;
    if (server_address(text, alternative)) start(port, true, alternative, true);
  }
  host_port server;
  if (port->stun_server.empty() || !server_address(port->stun_server, server)) {
    if (!port->stun_server.empty())
      SIP_LOG(4, "STUN: server %s is not an IPv4 address; no reflexive address for %s\n",
              port->stun_server.c_str(), port->rtp_name.c_str());
    return false;
  }
  // The relay first: a binding answered at once must not end the wait.
  ice_port_start_relay(port, server);
  start(port, true, server);
  if (port.get_rtcp_port() > 0 && !port->rtcp_name.empty()) start(port, false, server);
  return true;
}

bool IceEngine::HandlePortBindingResponse(rtp_port& port, const str& pdu, const host_port& sender, bool log) {
  if (bindings().empty()) return false;
  const StunMessage m(pdu);
  for (auto it = bindings().begin(); it.valid(); ++it) {
    if (!it->port.same_port(port) || !it->transaction_id.equals(m.transaction_id, true)) continue;
    // Only the server asked may tell the port its address.
    if (!(sender == it->server)) return true;
    if (it->probe) {
      if (log)
        SIP_LOG(5, "STUN: alternative address %s of %s answers\n", ip_port_to_text(sender).c_str(),
                port->rtp_name.c_str());
      finish(it);
      return true;
    }
    host_port mapped;
    if (!m.xor_mapped_address.empty()) mapped = StunAddress(m.xor_mapped_address, m.transaction_id).address();
    else if (!m.mapped_address.empty()) mapped = StunAddress(m.mapped_address, str()).address();
    if (m.type == 0x0101 && mapped.port > 0) {
      if (it->rtp) port->mapped_rtp = mapped;
      else port->mapped_rtcp = mapped;
      if (log)
        SIP_LOG(5, "STUN: %s address of %s is %s\n", it->rtp ? "RTP" : "RTCP", port->rtp_name.c_str(),
                ip_port_to_text(mapped).c_str());
    }
    finish(it);
    return true;
  }
  return false;
}

void IceEngine::OnPortStunMessage(rtp_port& port, port_stun_message kind, int leg_id, const str& pdu,
                                  const host_port& sender, bool rtp, bool log) {
  if (kind == port_stun_message::binding_response && HandlePortBindingResponse(port, pdu, sender, log)) return;
  if (kind == port_stun_message::binding_request || kind == port_stun_message::binding_response) {
    if (port.owner() != nullptr)
      port.owner()->own_path_check(port, kind == port_stun_message::binding_request, leg_id, pdu, sender, rtp, log);
    return;
  }
  OnPortRelayMessage(port, kind, leg_id, pdu, sender, rtp, log);
}

void IceEngine::ProbeAlternativeAddress(rtp_port& port, const host_port& address) {
  // Before lid opened the port the probe waits for its allocation.
  if (!port->ice || !port->rtp_received || address.port <= 0 || address.address.length() != 4) return;
  start(port, true, address, true);
}

bool IceEngine::AllocationGivenUp(const rtp_port& port) {
  return port->allocation_restarts >= kMaxAllocationRestarts;
}

void IceEngine::StartMsIce(rtp_port& port, int restart) {
  if (restart) {
    if (AllocationGivenUp(port)) {
      SIP_LOG(3, "ICE: allocation of %s given up after %d restarts\n", port->rtp_name.c_str(),
              port->allocation_restarts);
      return;
    }
    ++port->allocation_restarts;
  }
  SIP_LOG(5, "ICE: allocation of %s starts again\n", port->rtp_name.c_str());
  for (auto it = bindings().begin(); it.valid();) {
    if (it->port.same_port(port)) it = bindings().erase(it);
    else ++it;
  }
  ReleasePortRelays(port);
  port->relayed_rtp = host_port();
  port->relayed_rtcp = host_port();
  port->relay_active = false;
  if (port.get_transport_mode() == kTransportTcp) {
    // A TCP port connects (or listens) anew under its name.
    list<str> addresses;
    if (!port->remote_tcp_address.empty()) addresses.push_back(port->remote_tcp_address);
    port.setup_tcp_port(port->name, port->tcp_rtp_port, port->tcp_rtcp_port, port->connection_number, addresses,
                        port->relay_user, port->relay_password);
    return;
  }
  if (!port->rtp_received || port->allocation_failed) {
    // lid is asked for the tunnels again.
    list<str> servers;
    if (!port->stun_server.empty()) servers.push_back(port->stun_server);
    for (const str& s : port->ice_servers) servers.push_back(s);
    port.set_port(port->rtp_name, port->rtcp_name, port->first_port, port->last_port, port->leg_id, servers,
                  port->ice, port->relay_user, port->relay_password);
    return;
  }
  // The tunnels stand: only the STUN and relay results are taken again.
  // Without a server to ask the allocation completes from the loop, never
  // inside the caller's own step.
  port->stun_done = false;
  if (!AllocatePortAddresses(port)) complete_later(port);
}
