// Client transactions, retransmission, routing, sending and placeholders.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "Common/dns/dns_resolver.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/random.h"
#include "core/regex.h"
#include "core/text_util.h"
#include "phone/phone.h"
#include "settings/setting_ids.h"
#include "sip/sip.h"
#include "sip/sip_config.h"
#include "sip/sip_interface.h"
#include "sip/sip_tools.h"
#include "sip/url.h"

namespace {

using packet_map = smap<int, pending_packet>;
using packet_iter = packet_map::iterator;

const char kUnit[] = "sip/sip_send";
// Lookup entries ("a", "srv", "url", "enum") expanded for one packet at
// most; a plan that keeps producing lookups fails the packet.
constexpr int kMaxLookups = 32;

int next_packet_id = 1000000;

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

bool is_transport(const str& t) { return t == "udp" || t == "tcp" || t == "tls"; }

const str kSrvUdp("_sip._udp."), kSrvTcp("_sip._tcp."), kSrvTls("_sips._tcp.");

// Lines of a cached answer.
list<str> answer_lines(const str& answer) {
  list<str> out;
  str rest = answer;
  while (!rest.empty()) {
    str line = rest.pop_line(false).trim();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// A field of a cached record; "" stands for an empty field.
str record_field(const str& record, int index) {
  str f = record.field(index, ' ');
  return f == "\"\"" ? str() : f;
}

struct naptr_flags {
  bool s = false, a = false, u = false, p = false;
};

naptr_flags read_naptr_flags(const str& flags) {
  naptr_flags f;
  for (int i = 0; i < flags.length(); ++i) {
    switch (flags[i]) {
      case 'S': case 's': f.s = true; break;
      case 'A': case 'a': f.a = true; break;
      case 'U': case 'u': f.u = true; break;
      case 'P': case 'p': f.p = true; break;
      default: break;
    }
  }
  return f;
}

list<str> service_fields(const str& service) {
  return service.tokenize(str(":+"), str(), true);
}

bool naptr_service_is_sip(const str& service) {
  for (const str& f : service_fields(service))
    if (f == "sip" || f == "sips") return true;
  return false;
}

}  // namespace

int get_sip_retry_t1() {
  int t1 = sip_setting_int(sid::sip_retry_t1, 0);
  return t1 > 0 ? t1 : 500;
}

int get_sip_request_timeout() {
  int f = sip_setting_int(sid::sip_request_timeout, 0);
  return f >= 1 && f <= 64 ? f : 64;
}

int get_max_forwards() {
  int n = sip_setting_int(sid::max_forwards, 0);
  return n > 0 ? n : 70;
}

dns_resolver* sip::dns() {
  if (resolver != nullptr) return resolver;
  return the_phone != nullptr ? &the_phone->dns : nullptr;
}

pending_packet* sip::find_pending(int id) { return pending_packets.find(id); }

// --- transmission -------------------------------------------------------------

void sip::send_a_packet(packet_iter it, const char* tag) {
  (void)tag;
  pending_packet& p = it->value;
  const int id = p.id;
  str transport = p.dest_transport;
  str host = p.dest_host;
  int port = p.dest_port;
  bool compact = sip_setting_on(sid::short_form);
  sip_message& m = p.message;
  if (m.is_request)
    SIP_LOG(8, "SIP: send %s (%s: %s) -> %s:%s:%d\n", m.method.c_str(), m.cseq_number.c_str(), m.call_id.c_str(),
            transport.c_str(), host.c_str(), port);
  else
    SIP_LOG(8, "SIP: send %d %s (%s: %s) -> %s:%s:%d\n", m.status, m.cseq_method.c_str(), m.cseq_number.c_str(),
            m.call_id.c_str(), transport.c_str(), host.c_str(), port);

  if (m.is_request && m.method == sip_names::ACK) {
    connection* leg = connections.find_by_sip_call_id(m.call_id);
    if (leg != nullptr && m.cseq_number.to_int(0) == leg->ack_cseq) {
      if (leg->ack_cseq == 0) return;
      leg->ack_cseq = 0;
      int idle = sip_array_setting(aid::ack_repetition_idle_time, leg->identity + 1).to_int(0);
      if (idle > 0) m.ack_timer = m.timers.Start(str("AckRepeatInhibit"), idle, nullptr);
    }
  }
  const bool register_of_identity =
      m.is_request && m.method == sip_names::REGISTER && m.identity >= 0 && m.identity < 12;
  const bool udp = transport == "udp";
  if (!udp && !(transport == "tcp" || transport == "tls")) {
    SIP_LOG(0, "SIP: send_a_packet: Transport %s not supported\n", transport.c_str());
    return;
  }
  if (udp && register_of_identity) {
    registration& r = registrations[m.identity];
    r.flow_transport = str("udp");
    r.flow_address = ip_from_text(host);
    r.flow_port = port;
    if (m.expires.to_int(0) != 0 && stun_needed_before_register(m.identity)) {
      r.waits_for_stun = 1;
      timeout::start(p.lifetime_timer, kUnit, __LINE__, "void sip::send_a_packet(pending_packet &)", 1,
                     remove_pending_packet, 0, this, id_arg(id));
      SIP_LOG(9, "not sending register yet, cause stun still needed\n");
      if (r.last_register_cseq == m.cseq_number.to_int(0)) --r.last_register_cseq;
      return;
    }
  }
  sip_message expanded = expand_message(m, transport, host, p.local_address);
  str text = expanded.serialize(compact ? 1 : 0);
  if (udp) p.wire_text = text;
  int identity = m.identity;
  if (send_callback != nullptr) send_callback(send_context, id_arg(id), text, transport, host, port);
  trace.enabled = sip_tracing;
  trace.flood = flood_tracing;
  trace.record(text, transport + ":" + host + ":" + str(port, 0), 0);
  if (!udp && register_of_identity) {
    registration& r = registrations[identity];
    r.flow_transport = transport;
    r.flow_address = ip_from_text(host);
    r.flow_port = port;
  }
}

// --- retransmission ---------------------------------------------------------------

void sip::resend_packet(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  auto* node = s->pending_packets.find_element(id);
  if (node == nullptr) {
    SIP_LOG(4, "SIP: resend packet: invalid id %d\n", id);
    return;
  }
  pending_packet& p = node->value;
  packet_iter it(node);
  if (!p.retransmit || p.dest_host.empty() || p.dest_transport != "udp" ||
      (!p.message.ignore_dirty_host && s->host_dirty(p.dest_transport, p.dest_host, p.dest_port))) {
    s->reroute_pending_packet(it);
    return;
  }
  const int t1 = get_sip_retry_t1();
  const int limit = get_sip_request_timeout() * t1;
  const sip_message& m = p.message;
  if (!m.is_request && p.interval_ms == 60000) {
    SIP_LOG(9, "SIP: resend_packet id %d in %d/%d\n", id, p.interval_ms, p.elapsed_ms);
    s->send_a_packet(it, "Tr");
    pending_packet* again = s->find_pending(id);
    if (again == nullptr) return;
    s->update_packet_ttl(*again);
    timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)", 60000,
                   resend_packet, 0, s, id_arg(id));
    return;
  }
  if (m.is_request) {
    if (m.cseq_method == sip_names::INVITE) {
      if (p.answered) return;
      p.elapsed_ms += p.interval_ms;
      p.interval_ms *= 2;
    } else {
      p.elapsed_ms += p.interval_ms;
      p.interval_ms = p.answered ? sip_timer_t2 : std::min(2 * p.interval_ms, sip_timer_t2);
    }
  } else {
    if (!(m.cseq_method == sip_names::INVITE) || m.status <= 100) return;
    p.elapsed_ms += p.interval_ms;
    if (m.status < 200) p.interval_ms *= 2;
    else p.interval_ms = std::min(2 * p.interval_ms, sip_timer_t2);
  }
  int left = std::abs(limit - p.elapsed_ms);
  if (left < p.interval_ms) p.interval_ms = left;
  if (p.elapsed_ms >= limit) {
    SIP_LOG(3, "SIP: transaction_timeout udp: %d (%d)\n", id, p.elapsed_ms);
    if (m.is_request) s->on_transport_error(id);
    else s->final_transport_error(id);
    return;
  }
  SIP_LOG(9, "SIP: resend_packet: id %d in %d/%d all %d\n", id, p.interval_ms, p.elapsed_ms,
          s->pending_packets.count());
  s->send_a_packet(it, "Tr");
  pending_packet* again = s->find_pending(id);
  if (again == nullptr) return;
  timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)",
                 again->interval_ms, resend_packet, 0, s, id_arg(id));
}

void sip::update_packet_ttl(pending_packet& p) {
  int life = get_sip_request_timeout() * get_sip_retry_t1() + 3000;
  const sip_message& m = p.message;
  bool short_life = m.method == sip_names::NOTIFY || m.method == sip_names::OPTIONS ||
                    m.method == sip_names::SUBSCRIBE || m.cseq_method == sip_names::NOTIFY ||
                    m.cseq_method == sip_names::SUBSCRIBE;
  if (!short_life) {
    life *= 2;
    if (life < 70000) life = 70000;
  }
  timeout::start(p.lifetime_timer, kUnit, __LINE__, "void sip::update_packet_ttl(pending_packet &)", life,
                 remove_pending_packet, 0, this, id_arg(p.id));
}

void sip::update_packet_timeout(pending_packet& p) {
  const sip_message& m = p.message;
  // Every request but ACK is a transaction of its own (Timer B or F); of the
  // responses only a 2xx to INVITE waits for its ACK.
  bool watched = m.is_request ? !(m.method == sip_names::ACK)
                              : (m.status >= 200 && m.status <= 299 && m.cseq_method == sip_names::INVITE);
  if (!watched) return;
  timeout::start(p.retransmit_timer, kUnit, __LINE__, "void sip::update_packet_timeout(pending_packet &)",
                 get_sip_request_timeout() * get_sip_retry_t1(), transaction_timeout, 0, this, id_arg(p.id));
}

void sip::transaction_timeout(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  SIP_LOG(3, "SIP: transaction timeout tcp/tls: %d\n", id);
  pending_packet* p = s->find_pending(id);
  if (p == nullptr) {
    SIP_LOG(3, "SIP: transaction timeout: invalid id %d\n", id);
    return;
  }
  if (p->message.method == sip_names::DISCOVER) return;
  str transport = p->dest_transport;
  str host = p->dest_host;
  int port = p->dest_port;
  if (p->message.is_request && !p->plan.empty()) {
    s->mark_host_dirty(transport, host, port, -1);
    route_pending_packet(s, idp);
    return;
  }
  SIP_LOG(3, "SIP: final transaction timeout %d (%s:%s:%d\n%s)\n", id, transport.c_str(), host.c_str(), port,
          p->message.call_id.c_str());
  if (p->message.is_request) {
    s->mark_host_dirty(transport, host, port, -1);
    s->final_transport_error(id);
  } else {
    s->final_transport_error(id);
    s->mark_host_dirty(transport, host, port, -1);
    s->pending_packets.erase(id);
  }
}

void sip::stop_subscription_retransmissions(int identity, const str& sip_call_id) {
  for (auto it = pending_packets.begin(); it.valid(); ++it) {
    pending_packet& p = it->value;
    if (p.message.identity == identity && p.message.call_id == sip_call_id) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d/%d stopped retransmission\n", identity, p.id);
    }
  }
}

void sip::stop_call_retransmissions(const str& gui_call_id) {
  for (auto it = pending_packets.begin(); it.valid(); ++it) {
    pending_packet& p = it->value;
    if (p.message.is_request == 1 && p.message.gui_call_id == gui_call_id &&
        p.message.cseq_method == sip_names::INVITE) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d stopped retransmission\n", p.id);
    }
  }
}

void sip::stop_dialog_retransmissions(const str& gui_call_id) {
  for (auto it = pending_packets.begin(); it.valid(); ++it) {
    pending_packet& p = it->value;
    if (p.message.is_request != 1 && p.message.gui_call_id == gui_call_id &&
        p.message.cseq_method == sip_names::INVITE) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d stopped retransmission\n", p.id);
    }
  }
}

// --- routing ------------------------------------------------------------------------

namespace {

// Puts entries before the current front, keeping their order.
void insert_in_order(list<str>& plan, const list<str>& entries) {
  auto pos = plan.begin();
  for (const str& e : entries) plan.insert(pos, e);
}

str entry_for(const str& transport, const str& host, const str& port) {
  str e = dns_resolver::needs_resolution(host) ? str("a ") + transport + " " : transport + " ";
  e.append(host);
  e.append(' ');
  e.append(port);
  return e;
}

}  // namespace

void sip::route_pending_packet(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  for (;;) {
    auto* node = s->pending_packets.find_element(id);
    if (node == nullptr) {
      SIP_LOG(2, "SIP: route pending packet: invalid id %d\n", id);
      return;
    }
    pending_packet& p = node->value;
    packet_iter it(node);
    sip_message& m = p.message;
    if (p.plan.empty()) {
      if (m.is_request && m.method == sip_names::DISCOVER) {
        s->line_trusted_hosts(m.identity);
        return;
      }
      SIP_LOG(2, "SIP: packet %d dest invalid %s:%s:%d for %s %s/%s\n", id, p.dest_transport.c_str(),
              p.dest_host.c_str(), p.dest_port, m.is_request ? "Request" : "Response", m.cseq_method.c_str(),
              m.call_id.c_str());
      if (m.is_request) s->final_transport_error(id);
      else s->pending_packets.erase(id);
      return;
    }
    str entry = p.plan.front();
    str kind = entry.field(0, ' ').to_lower();
    SIP_LOG(8, "SIP: route pending packet %d: entry=%s all %d\n", id, entry.c_str(), s->pending_packets.count());
    str w2 = entry.field(1, ' ');
    str w3 = entry.field(2, ' ');
    str w4 = entry.field(3, ' ');
    const int t1 = get_sip_retry_t1();

    bool lookup = kind == "a" || kind == "srv" || kind == "url" || kind == "enum";
    if (lookup && p.lookups >= kMaxLookups) {
      SIP_LOG(2, "SIP: packet %d: too many lookups, dropping the plan\n", id);
      p.plan.clear();
      continue;
    }

    if (kind == "udp") {
      p.dest_transport = kind;
      p.dest_host = w2;
      p.dest_port = w3.to_int(0);
      if (p.dest_port == 0) p.dest_port = 5060;
      p.failure_code = 599;
      p.failure_reason = str("Network Failure");
      if (m.is_request && m.method == sip_names::DISCOVER) {
        p.plan.pop_front();
        s->add_discovered_address(m.identity, kind, ip_from_text(w2));
        continue;
      }
      str sip_port = sip_setting(sid::sip_port);
      if (sip_port.empty()) {
        p.elapsed_ms = 0;
        if (p.interval_ms != 60000) p.interval_ms = t1;
        timeout::start(p.retransmit_timer, kUnit, __LINE__, "static void sip::route_pending_packet(void *, void *)",
                       p.interval_ms, route_pending_packet, 0, s, idp);
        return;
      }
      p.plan.pop_front();
      p.local_address = sip_setting(sid::ip_adr) + ":" + sip_port;
      if (!m.ignore_dirty_host && s->host_dirty(kind, p.dest_host, p.dest_port)) {
        SIP_LOG(6, "SIP: Did not route packet to %s:%s:%d, host marked unreachable\n", kind.c_str(),
                p.dest_host.c_str(), p.dest_port);
        continue;
      }
      s->send_a_packet(it, "Tx");
      pending_packet* again = s->find_pending(id);
      if (again != nullptr && again->retransmit) {
        again->elapsed_ms = 0;
        if (again->interval_ms != 60000) again->interval_ms = t1;
        timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)",
                       again->interval_ms, resend_packet, 0, s, idp);
      }
      return;
    }

    if (kind == "tcp" || kind == "tls") {
      const bool tls = kind == "tls";
      p.dest_transport = kind;
      p.dest_host = w2;
      p.dest_port = w3.to_int(0);
      if (p.dest_port == 0) p.dest_port = tls ? 5061 : 5060;
      p.failure_code = tls ? 597 : 598;
      p.failure_reason = str("Network Failure");
      if (s->host_dirty(kind, p.dest_host, p.dest_port)) {
        if (tls)
          SIP_LOG(6, "Did not route packet to %s:%s:%d, host marked unreachable\n", kind.c_str(), p.dest_host.c_str(),
                  p.dest_port);
        else
          SIP_LOG(6, "SIP: Did not route packet to %s:%s:%d, host marked unreachable\n", kind.c_str(),
                  p.dest_host.c_str(), p.dest_port);
        p.plan.pop_front();
        continue;
      }
      if (m.is_request && m.method == sip_names::DISCOVER) {
        s->add_discovered_address(m.identity, kind, ip_from_text(w2));
        p.plan.pop_front();
        continue;
      }
      sip_interface* t = s->transport_layer;
      if (t == nullptr) {
        SIP_LOG(0, "SIP: no transport for %s:%s:%d\n", kind.c_str(), p.dest_host.c_str(), p.dest_port);
        p.plan.pop_front();
        continue;
      }
      str host = p.dest_host;
      int port = p.dest_port;
      str local = t->connection_address(kind, host, port, id);
      pending_packet* again = s->find_pending(id);
      if (again == nullptr) return;
      if (!local.empty()) {
        const sip_message& sub = again->submitted;
        if (sub.is_request && sub.method == sip_names::REGISTER && sub.identity >= 0 && sub.identity < 12)
          s->set_identity_connection_id(s->registrations[sub.identity], local);
        SIP_LOG(6, "SIP: Use Connection %s:%s for packet %d\n", kind.c_str(), local.c_str(), id);
        again->local_address = local;
        again->plan.pop_front();
        s->update_packet_ttl(*again);
        s->update_packet_timeout(*again);
        s->send_a_packet(packet_iter(s->pending_packets.find_element(id)), "Tx");
        return;
      }
      if (!t->has_connection(kind, host, port)) t->allocate_tcp_connection(kind, host, port, id);
      else t->add_waiting_packet(kind, host, port, id);
      return;
    }

    dns_resolver* dns = s->dns();

    if (kind == "a") {
      p.failure_code = 404;
      p.failure_reason = str("Not Found");
      str tr = w2;
      if (!is_transport(tr)) SIP_LOG(0, "SIP: Unknown transport layer %s\n", tr.c_str());
      str host = w3;
      str port = w4.empty() ? str(tr == "tls" ? "5061" : "5060") : w4;
      list<str> addresses;
      if (!dns_resolver::needs_resolution(host)) {
        addresses.push_back(host);
      } else {
        str name = host;
        str answer;
        if (dns != nullptr) dns->resolve_cname_chain(name);
        if (dns != nullptr && !dns->lookup_cache(name, kDnsA, answer)) {
          dns->request_dns(str("SIP A"), name, kDnsA, route_pending_packet, s, idp);
          return;
        }
        addresses = answer_lines(answer);
      }
      ++p.lookups;
      p.plan.pop_front();
      list<str> entries;
      for (const str& a : addresses) entries.push_back(entry_for(tr, a.field(0, ' '), port));
      insert_in_order(p.plan, entries);
      continue;
    }

    if (kind == "srv") {
      p.failure_code = 404;
      p.failure_reason = str("Not Found");
      str tr = w2;
      if (!is_transport(tr)) SIP_LOG(0, "SIP: Unknown transport layer %s\n", tr.c_str());
      str name = w3;
      str answer;
      if (dns != nullptr) {
        dns->resolve_cname_chain(name);
        if (!dns->lookup_cache(name, kDnsSrv, answer)) {
          dns->request_dns(str("SIP SRV"), name, kDnsSrv, route_pending_packet, s, idp);
          return;
        }
      }
      ++p.lookups;
      p.plan.pop_front();
      list<str> entries;
      if (!answer.empty()) {
        for (const str& rec : dns_resolver::order_srv_records(answer)) {
          str target = rec.field(2, ' ');
          if (target.ends_with(str("."))) target = target.substr(0, target.length() - 1);
          // A target of "." says the service is not offered there.
          if (target.empty()) continue;
          entries.push_back(entry_for(tr, target, rec.field(3, ' ')));
        }
      }
      insert_in_order(p.plan, entries);
      continue;
    }

    if (kind == "url") {
      url u(w3);
      u.update();
      str tr = is_transport(w2) ? w2.to_lower() : str();
      str tp = u.get_param(str("transport"));
      if (is_transport(tp)) tr = tp.to_lower();
      str host = u.host.to_lower();
      str port = u.port;
      str maddr = u.get_param(str("maddr"));
      const bool sips = u.scheme == "sips";
      auto default_port = [&tr]() { return str(tr == "tls" ? "5061" : "5060"); };
      if (!maddr.empty()) {
        ++p.lookups;
        p.plan.pop_front();
        if (port.empty()) port = default_port();
        if (tr.empty()) tr = str("udp");
        p.plan.push_front(str("a ") + tr + " " + maddr + " " + port);
        continue;
      }
      if (!dns_resolver::needs_resolution(host)) {
        if (tr.empty()) tr = str(sips ? "tls" : "udp");
        if (port.empty()) port = default_port();
        p.plan.pop_front();
        p.plan.push_front(tr + " " + host + " " + port);
        continue;
      }
      str name = host;
      if (dns != nullptr) dns->resolve_cname_chain(name);
      str answer;
      if (!port.empty()) {
        if (dns != nullptr && !dns->lookup_cache(name, kDnsA, answer)) {
          dns->request_dns(str("SIP A"), name, kDnsA, route_pending_packet, s, idp);
          return;
        }
        ++p.lookups;
        p.plan.pop_front();
        list<str> addresses = answer_lines(answer);
        if (addresses.empty()) continue;
        if (tr.empty()) tr = str(sips ? "tls" : "udp");
        p.plan.push_front(tr + " " + addresses.front().field(0, ' ') + " " + port);
        continue;
      }
      if (dns != nullptr && !dns->lookup_cache(name, kDnsNaptr, answer)) {
        dns->request_dns(str("SIP NAPTR"), name, kDnsNaptr, route_pending_packet, s, idp);
        return;
      }
      ++p.lookups;
      p.plan.pop_front();
      if (answer.empty()) {
        p.plan.push_front(str("a ") + (tr.empty() ? str("udp") : tr) + " " + host + " " + default_port());
        if (!(tr == "tcp") && !(tr == "tls")) p.plan.push_front(str("srv udp ") + kSrvUdp + host);
        if (!(tr == "udp") && !(tr == "tls")) p.plan.push_front(str("srv tcp ") + kSrvTcp + host);
        if (!(tr == "udp") && !(tr == "tcp")) p.plan.push_front(str("srv tls ") + kSrvTls + host);
        continue;
      }
      for (const str& rec : dns_resolver::order_naptr_records(answer)) {
        str service = record_field(rec, 3);
        if (!naptr_service_is_sip(service)) continue;
        naptr_flags f = read_naptr_flags(record_field(rec, 2));
        str target = regex_substitute(u.to_string(), record_field(rec, 4), str());
        if (target.empty()) target = record_field(rec, 5);
        if (target.empty()) continue;
        if (target.ends_with(str("."))) target = target.substr(0, target.length() - 1);
        list<str> produced;
        bool secure = false;
        for (const str& field : service_fields(service)) {
          if (field == "SIPS") {
            secure = true;
          } else if (field == "D2U") {
            if (f.s) produced.push_back(str("srv udp ") + target);
            if (f.a) produced.push_back(str("a udp ") + target + " 5060");
            if (f.u) produced.push_back(str("url udp ") + target);
            if (f.p) {
              produced.push_back(str("url udp ") + target);
              SIP_LOG(1, "SIP: P Flag on NAPTR record ignored\n");
            }
            if (!f.s && !f.a && !f.u && !f.p) SIP_LOG(1, "NAPTR: No flag set\n");
          } else if (field == "D2T") {
            if (f.s) produced.push_back(str(secure ? "srv tls " : "srv tcp ") + target);
            if (f.a) produced.push_back(sips ? str("a tls ") + target + " 5061" : str("a tcp ") + target + " 5060");
            if (f.u || f.p) produced.push_back(str(sips ? "url tls " : "url tcp ") + target);
            if (!f.s && !f.a && !f.u && !f.p) SIP_LOG(1, "NAPTR: No flag set\n");
          }
        }
        if (produced.empty()) continue;
        for (const str& e : produced) p.plan.push_front(e);
        break;
      }
      continue;
    }

    if (kind == "enum") {
      str name = w2.to_lower();
      if (dns != nullptr) dns->resolve_cname_chain(name);
      str answer;
      if (dns != nullptr && !dns->lookup_cache(name, kDnsNaptr, answer)) {
        dns->request_dns(str("SIP ENUM"), name, kDnsNaptr, route_pending_packet, s, idp);
        return;
      }
      ++p.lookups;
      p.plan.pop_front();
      if (answer.empty()) continue;
      while (!p.plan.empty() && p.plan.front().field(0, ' ') == "enum") p.plan.pop_front();
      str input;
      if (!p.plan.empty()) {
        url next(p.plan.front().field(2, ' '));
        next.update();
        input = next.user;
      }
      for (const str& rec : dns_resolver::order_naptr_records(answer)) {
        str service = record_field(rec, 3);
        if (!naptr_service_is_sip(service)) continue;
        naptr_flags f = read_naptr_flags(record_field(rec, 2));
        str target = regex_substitute(input, record_field(rec, 4), str());
        if (target.empty()) target = record_field(rec, 5);
        if (target.empty()) continue;
        bool productive = false;
        for (const str& field : service_fields(service)) {
          if (!(field == "E2U")) continue;
          if (f.u || f.p) {
            sip_message request = m;
            s->enum_redirect(request, target);
            return;
          }
          if (f.s || f.a) productive = true;
          else SIP_LOG(1, "NAPTR: No flag set\n");
        }
        if (productive) break;
      }
      continue;
    }

    // An entry of no known type can never be sent: fail the packet now.
    SIP_LOG(0, "SIP: Internal error: Unknown DNS resolve type %s\n", kind.c_str());
    p.plan.clear();
  }
}

void sip::reroute_pending_packet(packet_iter it) {
  if (!it.valid()) return;
  const int id = it->value.id;
  for (;;) {
    pending_packet* p = find_pending(id);
    if (p == nullptr) return;
    sip_message& m = p->message;
    if (p->plan.empty()) {
      if (m.is_request && m.method == sip_names::DISCOVER) line_trusted_hosts(m.identity);
      else final_transport_error(id);
      return;
    }
    str entry = p->plan.front();
    str kind = entry.field(0, ' ').to_lower();
    if (!is_transport(kind)) {
      route_pending_packet(this, id_arg(id));
      return;
    }
    p->dest_transport = kind;
    p->dest_host = entry.field(1, ' ');
    p->dest_port = entry.field(2, ' ').to_int(0);
    p->plan.pop_front();
    if (m.is_request && m.method == sip_names::DISCOVER) {
      add_discovered_address(m.identity, kind, ip_from_text(p->dest_host));
      continue;
    }
    if (host_dirty(kind, p->dest_host, p->dest_port)) continue;
    send_a_packet(packet_iter(pending_packets.find_element(id)), "Tx");
    p = find_pending(id);
    if (p != nullptr && p->retransmit && kind == "udp") {
      p->elapsed_ms = 0;
      p->interval_ms = get_sip_retry_t1();
      timeout::start(p->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)",
                     p->interval_ms, resend_packet, 0, this, id_arg(id));
    }
    return;
  }
}

void sip::enum_redirect(const sip_message& request, const str& target) {
  if (request.method == sip_names::ACK) return;
  sip_message r(0, request.from, request.to, request.call_id, request.cseq_number, request.cseq_method);
  r.status = 302;
  r.reason = str("ENUM Redirection");
  r.via = request.via;
  r.fake = 1;
  r.contact.push_back(from_to_spec(str("<") + target + ">"));
  SIP_LOG(2, "SIP: rerouting packet: call_id=%s: generating fake\n", request.call_id.c_str());
  process_packet(r, str(), str(), 0);
}

void sip::add_discovered_address(int identity, const str& transport, const str& address) {
  if (identity < 0 || identity >= 12) return;
  str text = transport + ":" + ip_to_text(address, address.length() == 16);
  list<str>& found = registrations[identity].discovered;
  for (const str& t : found)
    if (t.equals(text, true)) return;
  found.push_back(text);
}

// --- sending ------------------------------------------------------------------------

void sip::send_packet(const sip_message& given, bool deferred) {
  sip_message work = given;
  const int t1 = get_sip_retry_t1();
  if (!work.is_request) {
    if (work.via.empty()) return;
    // A newer response of the same server transaction replaces the older.
    for (auto it = pending_packets.begin(); it.valid();) {
      auto next = it;
      ++next;
      const sip_message& o = it->value.message;
      if (!o.is_request && o.call_id == work.call_id && o.cseq_number == work.cseq_number &&
          o.cseq_method == work.cseq_method && o.via.count() == work.via.count() && o.via.front() == work.via.front())
        pending_packets.erase(it->value.id);
      it = next;
    }
    const int id = next_packet_id++;
    pending_packet& p = pending_packets[id];
    p.id = id;
    str top = work.via.front();
    str protocol = top.field(0, ' ');
    int blank = top.find_first_of(" \t");
    str rest = blank < 0 ? str() : top.substr(blank + 1).trim();
    int semi = rest.find(';', 0);
    str sent_by = (semi < 0 ? rest : rest.substr(0, semi)).trim();
    str params = semi < 0 ? str() : rest.substr(semi + 1);
    str received = get_header_param(params, str("received"), ';');
    str maddr = get_header_param(params, str("maddr"), ';');
    str rport = get_header_param(params, str("rport"), ';');
    str sent_host = host_of_host_port(sent_by);
    str sent_port = port_of_host_port(sent_by).trim();
    str port = rport.empty() ? sent_port : rport;
    str last3 = protocol.length() >= 3 ? protocol.right(3) : protocol;
    str tr = last3.to_lower();
    if (!is_transport(tr)) {
      SIP_LOG(3, "SIP: Unsupported transport layer  %s\n", last3.c_str());
      tr = str("?");
    }
    str def_port(tr == "tls" ? "5061" : "5060");
    host_port source;
    if (!(tr == "udp") && received_request_source(work, source) && source.port != 0) {
      p.plan.push_back(tr + " " + ip_to_text(source.address, source.address.length() == 16) + " " +
                       str(source.port, 0));
    } else if (!maddr.empty()) {
      p.plan.push_back(str("a ") + tr + " " + maddr + " " + (sent_port.empty() ? def_port : sent_port));
    } else if (!received.empty()) {
      str rp = sent_port.is_number() ? sent_port : def_port;
      if (!rport.empty()) rp = rport;
      p.plan.push_back(tr + " " + host_of_host_port(received) + " " + rp);
    } else if (!port.empty()) {
      p.plan.push_back(tr + " " + sent_host + " " + (port.is_number() ? port : def_port));
    } else {
      p.plan.push_back(str("url ") + tr + " " + sent_by);
    }
    p.message = work;
    p.submitted = given;
    p.elapsed_ms = 0;
    p.interval_ms = t1;
    update_packet_ttl(p);
    if (work.status == 100 || !(work.cseq_method == sip_names::INVITE)) {
      p.retransmit = 0;
    } else {
      p.retransmit = 1;
      if (work.status < 200 && !sip_setting_on(sid::require_prack)) p.interval_ms = 60000;
    }
    route_pending_packet(this, id_arg(id));
    return;
  }

  if (work.identity < 0)
    SIP_LOG(4, "SIP: send_packet: Identity for packet %s is not set\n", work.call_id.c_str());
  if (work.from.uri.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing From in %s\n", work.call_id.c_str());
    return;
  }
  if (work.to.uri.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing To in %s\n", work.call_id.c_str());
    return;
  }
  if (work.call_id.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing Call-ID\n");
    return;
  }
  if (work.cseq_number.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing CSeq Number in %s\n", work.call_id.c_str());
    return;
  }
  if (work.max_forwards.empty()) work.max_forwards = str(get_max_forwards(), 0);

  const int id = next_packet_id++;
  pending_packet& p = pending_packets[id];
  p.id = id;
  p.dest_port = 0;
  p.elapsed_ms = 0;
  p.interval_ms = t1;
  p.retransmit = work.method == sip_names::ACK ? 0 : 1;
  update_packet_ttl(p);
  if (work.branch.empty()) work.branch = str(";branch=z9hG4bK-") + random_alnum(12);

  const bool own_identity = work.identity >= 0 && work.identity < 12;
  str tr("?");
  if (own_identity) {
    str require = sip_array_setting(aid::user_proxy_require, work.identity + 1);
    if (!require.empty()) work.add_header(str("Proxy-Require"), str(), require);
  }
  if (!work.contact.empty()) {
    url c(work.contact.front().uri);
    str tp = c.get_param(str("transport"));
    if (!tp.empty()) tr = tp.to_lower();
    else if (c.scheme == "sips") tr = str("tls");
  }
  bool routed = false;
  if (work.route_plan.empty() && own_identity) {
    const registration& reg = registrations[work.identity];
    bool flow = is_ocs_identity(work.identity) || use_registration_flow(work.identity, work.method) ||
                (sip_setting_on(sid::offer_outbound) && sip_setting_on(sid::offer_gruu));
    if (flow && reg.flow_port > 0)
      work.route_plan = reg.flow_transport + " " + ip_to_text(reg.flow_address, false) + " " + str(reg.flow_port, 0);
  }
  if (!work.route_plan.empty()) {
    SIP_LOG(8, "SIP: Routing to explicit plan %s\n", work.route_plan.c_str());
    p.plan.push_back(work.route_plan);
    routed = true;
  }
  if (!routed && own_identity && !work.route_set_applied) {
    for (int n = 0; n < 16; ++n) {
      str proxy = outbound_proxy(work, n);
      if (proxy.empty()) break;
      url u(proxy);
      u.update();
      if (u.scheme.empty()) {
        u.scheme = str("sip");
        u.modified = 1;
      }
      str text = u.to_string();
      SIP_LOG(8, "SIP: Routing to outbound proxy: %s\n", text.c_str());
      p.plan.push_back(str("url ") + tr + " " + text);
      routed = true;
      work.next_hop_request_uri = 0;
    }
  }
  str next_hop;
  if (!work.use_request_uri && !work.route.empty()) {
    next_hop = work.route.front().uri;
    if (!routed) work.next_hop_request_uri = 0;
  } else {
    next_hop = work.request_uri;
    if (!routed) work.next_hop_request_uri = 1;
  }
  url hop(next_hop);
  str url_target = next_hop;
  {
    url req(work.request_uri);
    req.update();
    if (req.scheme == "tel") url_target = sip_array_setting(aid::user_host, work.identity + 1);
  }
  if (hop.get_param(str("phone")) == "yes") {
    list<str> suffixes = sip_setting(sid::enum_suffix).tokenize(str(","), str(" \t\r\n"), true);
    list<str> domains;
    for (auto it = suffixes.rbegin(); it.valid(); --it) {
      str domain = enum_domain_of_number(hop.user, *it);
      if (domain.empty()) continue;
      SIP_LOG(8, "SIP: Converted number %s into %s\n", hop.user.c_str(), domain.c_str());
      p.plan.push_front(str("enum ") + domain);
    }
    if (!routed) p.plan.push_back(str("url ") + tr + " " + url_target);
  } else if (!routed) {
    SIP_LOG(8, "SIP: No special routing, routing to %s\n", next_hop.c_str());
    p.plan.push_back(str("url ") + tr + " " + url_target);
  }
  str top("{x-qelt-via}");
  top.append(work.branch);
  if (sip_setting_on(sid::enable_rport_rfc3581)) top.append(";rport");
  work.via.push_front(top);
  p.message = work;
  p.submitted = given;
  if (deferred) {
    timeout::start(p.retransmit_timer, kUnit, __LINE__, "void sip::send_packet(const sip_message &, bool = false)", 0,
                   route_pending_packet, 0, this, id_arg(id));
    return;
  }
  route_pending_packet(this, id_arg(id));
}

// --- placeholders -----------------------------------------------------------------

sip_message sip::expand_message(const sip_message& message, const str& transport, const str& host,
                                const str& local_address) {
  sip_message m = message;
  host_port pub;
  if (m.identity >= 0 && m.identity < 12) pub = registrations[m.identity].public_address;
  expand_placeholders(m.from.uri, transport, host, local_address, pub, m.request_uri);
  for (str& v : m.via) expand_placeholders(v, transport, host, local_address, pub, m.request_uri);
  for (from_to_spec& c : m.contact) {
    str before = c.uri;
    expand_placeholders(c.uri, transport, host, local_address, pub, m.request_uri);
    if (!before.equals(c.uri, true)) c.normalize();
  }
  static const str kWwwContact("WWW-Contact"), kWarning("Warning"), kRealIp("X-Real-IP");
  for (const str* name : {&kWwwContact, &kWarning, &kRealIp}) {
    str v = m.get_header(*name, str());
    if (v.empty()) continue;
    expand_placeholders(v, transport, host, local_address, pub, m.request_uri);
    m.set_header(*name, str(), v);
  }
  static const char* const kTypes[] = {"application/xpidf+xml",       "multipart/mixed",
                                       "multipart/alternative",       "application/dialog-info+xml",
                                       "application/sdp",             "application/gw-sdp",
                                       "application/csta+xml",        "application/vq-rtcpxr"};
  str type = m.content_type.field(0, ';').trim();
  for (const char* t : kTypes) {
    if (type == t) {
      expand_placeholders(m.body, transport, host, local_address, pub, m.request_uri);
      break;
    }
  }
  return m;
}

void sip::expand_placeholders(str& text, const str& transport, const str& host, const str& local_address,
                              const host_port& public_address, const str& request_uri) {
  static const str kPrefix("{x-qelt-");
  int from = 0;
  for (;;) {
    int rel = text.find(kPrefix, true, from);
    if (rel < 0) return;
    int open = from + rel;
    int close = text.find('}', open);
    if (close < 0) return;
    str name = text.substr(open + 1, close - open - 1).field(0, ' ');
    const bool udp = transport == "udp";
    str value;
    if (name == "x-qelt-ip") {
      value = local_address_for(host, host_port()) + ":" + sip_setting(sid::sip_port);
    } else if (name == "x-qelt-adr") {
      value = local_address_for(host, host_port());
    } else if (name == "x-qelt-via") {
      str la = local_address_for(host, public_address);
      value = str("SIP/2.0/") + transport.to_upper() + " ";
      if (!(la == "0.0.0.0") && udp) value.append(host_port_text(la, sip_setting(sid::sip_port)));
      else value.append(sent_by_text(public_address, local_address));
    } else if (name == "x-qelt-trans") {
      if (!udp) value = str(";transport=") + transport;
    } else if (name == "x-qelt-contact") {
      str la = local_address_for(host, public_address);
      if (!(la == "0.0.0.0") && udp) {
        value = la + ":" + sip_setting(sid::sip_port);
      } else {
        value = sent_by_text(public_address, local_address);
        if (!udp) value.append(str(";transport=") + transport);
      }
    } else if (name == "x-qelt-avp") {
      url u(request_uri);
      u.update();
      value = str(u.scheme == "sips" ? "RTP/SAVP" : "RTP/AVP");
    } else {
      return;
    }
    text = text.substr(0, open) + value + text.substr(close + 1);
    from = open + value.length();
  }
}

str sip::local_address_for(const str& host, const host_port& public_address) {
  if (!public_address.address.empty()) return str("0.0.0.0");
  if (ipv6_network_mode()) return sip_setting(sid::ip_adr);
  str result("0.0.0.0");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(5060);
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) == 1) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0) {
      if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0) {
          char buf[INET_ADDRSTRLEN] = {};
          if (inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf) != nullptr) result = str(buf);
        }
      }
      close(fd);
    }
  }
  if (result == "0.0.0.0" && public_address.port == 0)
    SIP_LOG(9, "SIP: using default route: %s\n", result.c_str());
  return result;
}

str sip::sent_by_text(const host_port& public_address, const str& local_address) {
  if (public_address.port > 0)
    return ip_to_text(public_address.address, public_address.address.length() == 16) + ":" +
           str(public_address.port, 0);
  str host = host_of_host_port(local_address);
  str port = port_of_host_port(local_address);
  if (ipv6_network_mode() && !host.starts_with(str("["))) return str("[") + host + "]:" + port;
  return host + ":" + port;
}

str sip::interface_list_text() { return str(); }
