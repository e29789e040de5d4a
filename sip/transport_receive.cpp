// What reaches the SIP transport: PDUs on the UDP port, lid's tunnel
// messages (set-up answers, accepted and closed streams, stream data, ICMP)
// and the call statistics lid reports.

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "sip/sip_interface.h"
#include "sip/base/sip_tools.h"
#include "sip/transport_private.h"

using namespace sip_transport;

namespace {

const str kUdpTransport("udp");

// STUN on the SIP port: Binding Requests (0x0001) and the responses
// (0x0101, 0x0102); SIP text never starts with these bytes.
bool stun_message(const str& data) {
  if (data.length() < 2) return false;
  if (data[0] == 0x00) return data[1] == 0x01;
  return data[0] == 0x01 && (data[1] == 0x01 || data[1] == 0x02);
}

}  // namespace

str sip_interface::sender_text(const TplAddress& from) {
  const int family = from.family();
  const void* bytes = nullptr;
  size_t size = 0;
  if (from.kind() != TplAddress::kPacket && family == AF_INET) {
    bytes = &reinterpret_cast<const sockaddr_in*>(from.sockAddr())->sin_addr;
    size = sizeof(in_addr);
  } else if (from.kind() != TplAddress::kPacket && family == AF_INET6) {
    bytes = &reinterpret_cast<const sockaddr_in6*>(from.sockAddr())->sin6_addr;
    size = sizeof(in6_addr);
  } else {
    return from.ipText();
  }
  sender_address_text& last = last_sender_;
  if (family != last.family || std::memcmp(last.bytes, bytes, size) != 0) {
    heap_scope lives_on;  // kept beyond any burst
    last.text = from.ipText();
    std::memcpy(last.bytes, bytes, size);
    last.family = family;
  }
  return last.text;
}

void sip_interface::on_udp_pdu(TplSocket* socket, str* data) {
  sip_interface* self = reinterpret_cast<sip_interface*>(socket->userValue());
  const TplAddress& from = socket->remoteAddress();
  str host = self->sender_text(from);
  int port = from.port();
  if (data->length() <= 1) {
    SIP_LOG(4, "SIP: ignored sip udp pdu with length %d\n", data->length());
    return;
  }
  if (stun_message(*data)) self->on_stun_pdu(*data, host, port);
  else self->on_packet(*data, kUdpTransport, host, port);
}

int sip_interface::on_udp_listener_state(TplSocket* socket, const TplAddress*) {
  SIP_LOG(5, "SIP: Udp listener %s\n", socket->stateName());
  return 1;
}

bool sip_interface::on_lid_command(const str& message) {
  str first = message.line(0);
  str w1 = first.field(0, ' ');
  if (w1 == "LPCP/1.1") {
    str cseq = header_of(message, "CSeq");
    if (cseq.empty()) return false;
    str local_port = header_of(message, "Local-Port");
    on_setup_answer(cseq, first, local_port);
    if (!local_port.empty()) on_media_port_reply(cseq, local_port);
    else if (message.find(str("Rx_Statistics")) >= 0) on_call_stats_reply(cseq, message);
    return true;
  }
  if (!(w1 == "TUNNEL")) return false;
  str kind = first.field(1, ' ');
  str event = first.field(2, ' ');
  str name = header_of(message, "Name");
  const bool rp = name.left(2) == "RP";
  const bool rc = name.left(2) == "RC";
  if (kind == "UDP") {
    if (event == "PDU") {
      str body = message_body(message);
      if (name == "SIP") {
        if (body.empty()) return true;
        str hp = header_of(message, "Host");
        str host = host_of_host_port(hp);
        int port = port_of_host_port(hp).to_int(0);
        if (stun_message(body)) on_stun_pdu(body, host, port);
        else on_packet(body, str("udp"), host, port);
        return true;
      }
      if (name == "DNS") {
        if (body.empty()) return true;
        str hp = header_of(message, "Host");
        if (dns_resolver* d = dns()) d->on_response(body, host_of_host_port(hp), port_of_host_port(hp).to_int(0));
        return true;
      }
      if (rp) on_media_rtp_data(name, header_of(message, "Host"), body);
      else if (rc) on_media_rtcp_data(name, header_of(message, "Host"), body);
      else return false;
      return true;
    }
    if (event == "ICMP") {
      if (rp) on_media_rtp_data(name, header_of(message, "Remote"), event);
      else if (rc) on_media_rtcp_data(name, header_of(message, "Remote"), event);
      else on_icmp(message);
      return true;
    }
    return false;
  }
  if (kind == "TCP") {
    if (event == "PDU") {
      str body = message_body(message);
      if (rp) on_media_rtp_data(name, header_of(message, "Host"), body);
      else if (rc) on_media_rtcp_data(name, header_of(message, "Host"), body);
      else on_stream_data(name, body);
      return true;
    }
    if (event == "ACCEPT") {
      if (!tcp_listener_allocated) return false;
      on_accept(message);
      return true;
    }
    if (event == "CLOSE") {
      if (!(name.left(3) == "SIP")) return false;
      on_far_close(name);
      return true;
    }
  }
  return false;
}

void sip_interface::on_setup_answer(const str& cseq, const str& first_line, const str& local_port) {
  bool ok = first_line.field(1, ' ') == "200";
  for (auto it = transport_connections.begin(); it.valid();) {
    if (!it->setup_cseq.equals(cseq, true)) {
      ++it;
      continue;
    }
    it->setup_cseq = str();
    if (!ok) {
      SIP_LOG(0, "Connection %s could not be opened\n", it->name.c_str());
      // Every packet waiting on the refused connection fails, not only the
      // last one.
      list<str> waiting = it->waiting_packets;
      if (it->pending_packet_id != 0 && !waiting.contains(str(it->pending_packet_id, 0)))
        waiting.push_back(str(it->pending_packet_id, 0));
      transport_connections.erase(it);
      for (const str& id : waiting) on_transport_error(id.to_int(0));
      return;
    }
    if (!local_port.empty()) {
      str port = (tcp_listener_allocated && !it->is_tls) ? str(local_sip_port, 0) : local_port;
      it->local_address = own_address_towards(it->host) + ":" + port;
      list<str> waiting = it->waiting_packets;
      for (const str& id : waiting) route_pending_packet(static_cast<sip*>(this), id_arg(id.to_int(0)));
      return;  // routing may have changed the table
    }
    ++it;
  }
}

void sip_interface::on_accept(const str& message) {
  str name = header_of(message, "Name");
  if (!(name.field(0, ' ') == "SIP")) return;
  str remote = header_of(message, "Remote");
  transport_connection fresh;
  fresh.id = next_record_id();
  fresh.name = name;
  fresh.host = host_of_host_port(remote);
  fresh.port = port_of_host_port(remote).to_int(0);
  fresh.is_stream = 1;
  fresh.local_address = host_port_text(own_address_towards(fresh.host), str(local_sip_port, 0));
  transport_connections.push_front(fresh);
  restart_idle(transport_connections.front());
}

void sip_interface::on_far_close(const str& name) {
  if (!has_named_connection(name)) return;
  SIP_LOG(9, "TCP connection %s closed by server\n", name.c_str());
  reregister_connection_identities(name);
  list<int> failed;
  for (const transport_connection& c : transport_connections)
    if (c.is_stream && c.name == name && c.pending_packet_id != 0) failed.push_back(c.pending_packet_id);
  for (int id : failed) on_transport_error(id);
  remove_connection(name);
}

void sip_interface::on_stream_data(const str& name, const str& body) {
  transport_connection* c = nullptr;
  for (transport_connection& r : transport_connections) {
    if (r.is_stream && r.name == name) {
      c = &r;
      break;
    }
  }
  if (c == nullptr) {
    if (!(name.left(4) == "HTTP") && !(name.left(2) == "WC"))
      SIP_LOG(7, "SIP: on_lid_command: Did not find connection %s\n", name.c_str());
    return;
  }
  const int id = c->id;
  if (c->is_tls) {
    c->tls.receive(body, *tls_links_);
    c->receive_buffer.append(c->tls.received);
    c->tls.received = str();
    str out = c->tls.output;
    c->tls.output = str();
    if (!out.empty()) send_tunnel_pdu(*c, out);
    if (c->tls.failed()) {
      const str closing = c->name;
      SIP_LOG(3, "SIP: TLS connection %s ended, closing\n", closing.c_str());
      send_lpcp(close_message(closing, next_cseq()));
      on_far_close(closing);
      return;
    }
    if (c->receive_buffer.empty()) return;
  } else {
    c->receive_buffer.append(body);
  }
  for (;;) {
    c = find_by_id(id);
    if (c == nullptr) return;
    c->receive_buffer.cut(skip_whitespace(c->receive_buffer));
    str msg;
    if (!take_first_message(c->receive_buffer, msg, true, length_header::content_length_or_l)) break;
    str transport(c->is_tls ? "tls" : "tcp");
    str host = c->host;
    int port = c->port;
    on_packet(msg, transport, host, port);
  }
  c = find_by_id(id);
  if (c == nullptr) return;
  if (c->receive_buffer.length() > kMaxStreamBuffer) {
    SIP_LOG(3, "SIP: connection %s: %d bytes without a complete message, closing\n", c->name.c_str(),
            c->receive_buffer.length());
    close_tcp_connection(this, id_arg(id));
    return;
  }
  restart_idle(*c);
}

void sip_interface::on_icmp(const str& message) {
  str name = header_of(message, "Name");
  str remote = header_of(message, "Remote");
  str body = message_body(message);
  SIP_LOG(9, "SIP: recv ICMP on %s from %s: %s\n", name.c_str(), remote.c_str(), body.c_str());
  str host = host_of_host_port(remote);
  int port = port_of_host_port(remote).to_int(0);
  list<int> ids;
  for (const transport_connection& c : transport_connections)
    if (!c.is_stream && c.port == port && c.host == host && c.pending_packet_id != 0) ids.push_back(c.pending_packet_id);
  for (int id : ids) {
    pending_packet* p = find_pending(id);
    if (p != nullptr && p->dest_host == host && p->dest_port == port) on_transport_error(id);
    else SIP_LOG(9, "SIP: recv ICMP error, but no pending packet\n");
  }
}

void sip::on_call_stats_reply(const str& cseq, const str& message) {
  connection* leg = connections.find_by_stats_request(cseq);
  if (leg == nullptr) {
    SIP_LOG(3, "SIP: Response CallStats %s not found\n", cseq.c_str());
    return;
  }
  str rx = header_of(message, "Rx_Statistics");
  str tx = header_of(message, "Tx_Statistics");
  SIP_LOG(7, "SIP: Response CallStats %s (%d) state %s: Rx %s, Tx %s\n", cseq.c_str(), leg->stats_state,
          leg->get_state_name().c_str(), rx.empty() ? "NotFound" : rx.c_str(), tx.empty() ? "NotFound" : tx.c_str());
  leg->stats_request = str();
  if (rx.empty()) {
    leg->rtp_rx_stat = str("NotFound");
    leg->rtp_tx_stat = str("NotFound");
  } else {
    leg->rtp_rx_stat = rx;
    leg->rtp_tx_stat = tx;
    str index = header_of(message, "vq-report-index");
    if (index.is_number() && index.to_int(0) > 0) send_vq_report(*leg, message_body(message));
  }
  if (leg->dialog_state != dialog_phase::terminated) {
    leg->rtp_rx_stat = str();
    leg->rtp_tx_stat = str();
    return;
  }
  switch (leg->stats_state) {
    case 0:
      connections.remove(leg);
      break;
    case 1:
      set_call_direction_tag(leg->call_id, 0);
      if (!(leg->deleting && leg->timer.running())) connections.remove(leg);
      break;
    case 2:
      process_reason(*leg);
      break;
    default:
      break;
  }
}
