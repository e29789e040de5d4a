// Routing of a sent packet: its route plan is worked from the front, each
// lookup step replaced by the steps it finds (RFC 3263: NAPTR, SRV, A;
// RFC 6116 for ENUM), until an address step sends the packet. A lookup
// that is not cached asks the resolver and routing goes on when it
// answers.

#include "Common/dns/dns_resolver.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/regex.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_interface.h"

namespace {

const char kUnit[] = "sip/sip_resolve";
// Lookup steps expanded for one packet at most; a plan that keeps
// producing lookups fails the packet.
constexpr int kMaxLookups = 32;

const str kSrvUdp("_sip._udp."), kSrvTcp("_sip._tcp."), kSrvTls("_sips._tcp.");

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

bool is_transport(const str& t) { return t == "udp" || t == "tcp" || t == "tls"; }

// "ip_adr:sip_port", joined again only when either text changes.
const str& local_address_text(const str& ip, const str& port) {
  static str last_ip, last_port, joined;
  if (joined.empty() || !last_ip.equals(ip, true) || !last_port.equals(port, true)) {
    heap_scope lives_on;  // kept beyond any burst
    last_ip = ip;
    last_port = port;
    joined = ip + ":" + port;
  }
  return joined;
}

bool is_discover(const sip_message& m) { return m.is_request && m.method == sip_names::DISCOVER; }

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
  bool none() const { return !s && !a && !u && !p; }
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

list<str> service_fields(const str& service) { return service.tokenize(str(":+"), str(), true); }

bool naptr_service_is_sip(const str& service) {
  for (const str& f : service_fields(service))
    if (f == "sip" || f == "sips") return true;
  return false;
}

// Puts entries before the current front, keeping their order.
void insert_in_order(route_plan& plan, const route_plan& entries) {
  auto pos = plan.begin();
  for (const route_entry& e : entries) plan.insert(pos, e);
}

// An address step, or an A lookup first when the host is a name.
route_entry entry_for(const str& transport, const str& host, const str& port) {
  return dns_resolver::needs_resolution(host) ? route_entry::lookup_a(transport, host, port)
                                              : route_entry::address(transport, host, port);
}

// What a routing step leaves to do: go on with the plan, or stop (the packet
// went out, failed, or waits for a timer, an answer or a connection).
enum class route_step { next, wait };

// t1: the T1 this pass has read, or 0.
route_step route_udp(sip& s, int id, pending_packet& p, const route_entry& e, int t1) {
  sip_message& m = p.whole_message();
  p.dest_transport = e.transport_name();
  p.dest_host = e.host;
  p.dest_port = e.port.to_int(0);
  if (p.dest_port == 0) p.dest_port = 5060;
  p.failure_code = 599;
  static const str kNetworkFailure("Network Failure");
  p.failure_reason = kNetworkFailure;
  if (is_discover(m)) {
    p.plan.pop_front();
    s.add_discovered_address(m.identity, p.dest_transport, ip_from_text(e.host));
    return route_step::next;
  }
  if (t1 == 0) t1 = get_sip_retry_t1(s.config());
  str sip_port = s.sip_setting(sid::sip_port);
  if (sip_port.empty()) {
    p.elapsed_ms = 0;
    if (p.interval_ms != 60000) p.interval_ms = t1;
    timeout::start(p.retransmit_timer, kUnit, __LINE__, "static void sip::route_pending_packet(void *, void *)",
                   p.interval_ms, sip::route_pending_packet, 0, &s, id_arg(id));
    return route_step::wait;
  }
  p.plan.pop_front();
  p.local_address = local_address_text(s.sip_setting(sid::ip_adr), sip_port);
  if (!m.ignore_dirty_host && s.host_dirty(p.dest_transport, p.dest_host, p.dest_port)) {
    SIP_LOG(6, "SIP: Did not route packet to %s:%s:%d, host marked unreachable\n", p.dest_transport.c_str(),
            p.dest_host.c_str(), p.dest_port);
    return route_step::next;
  }
  s.send_a_packet(p, "Tx");
  pending_packet* again = s.find_pending(id);
  if (again != nullptr && again->retransmit) {
    again->elapsed_ms = 0;
    if (again->interval_ms != 60000) again->interval_ms = t1;
    timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)",
                   again->interval_ms, sip::resend_packet, 0, &s, id_arg(id));
  }
  return route_step::wait;
}

route_step route_stream(sip& s, int id, pending_packet& p, const route_entry& e) {
  sip_message& m = p.whole_message();
  const str kind = e.transport_name();
  const bool tls = e.type == route_entry::kind::tls;
  p.dest_transport = kind;
  p.dest_host = e.host;
  p.dest_port = e.port.to_int(0);
  if (p.dest_port == 0) p.dest_port = tls ? 5061 : 5060;
  p.failure_code = tls ? 597 : 598;
  static const str kNetworkFailure("Network Failure");
  p.failure_reason = kNetworkFailure;
  if (s.host_dirty(kind, p.dest_host, p.dest_port)) {
    if (tls)
      SIP_LOG(6, "Did not route packet to %s:%s:%d, host marked unreachable\n", kind.c_str(), p.dest_host.c_str(),
              p.dest_port);
    else
      SIP_LOG(6, "SIP: Did not route packet to %s:%s:%d, host marked unreachable\n", kind.c_str(),
              p.dest_host.c_str(), p.dest_port);
    p.plan.pop_front();
    return route_step::next;
  }
  if (is_discover(m)) {
    s.add_discovered_address(m.identity, kind, ip_from_text(e.host));
    p.plan.pop_front();
    return route_step::next;
  }
  sip_interface* t = s.transport_layer;
  if (t == nullptr) {
    SIP_LOG(0, "SIP: no transport for %s:%s:%d\n", kind.c_str(), p.dest_host.c_str(), p.dest_port);
    p.plan.pop_front();
    return route_step::next;
  }
  str host = p.dest_host;
  int port = p.dest_port;
  str local = t->connection_address(kind, host, port, id);
  pending_packet* again = s.find_pending(id);
  if (again == nullptr) return route_step::wait;
  if (!local.empty()) {
    const sip_message* sub = again->submitted.get();
    if (sub != nullptr && sub->is_request && sub->method == sip_names::REGISTER && sub->identity >= 0 &&
        sub->identity < 12)
      s.set_identity_connection_id(s.registrations[sub->identity], local);
    SIP_LOG(6, "SIP: Use Connection %s:%s for packet %d\n", kind.c_str(), local.c_str(), id);
    again->local_address = local;
    again->plan.pop_front();
    s.update_packet_ttl(*again);
    s.update_packet_timeout(*again);
    s.send_a_packet(*again, "Tx");
    return route_step::wait;
  }
  if (!t->has_connection(kind, host, port)) t->allocate_tcp_connection(kind, host, port, id);
  else t->add_waiting_packet(kind, host, port, id);
  return route_step::wait;
}

// True with the answer when it is cached (or there is no resolver to ask);
// else the resolver is asked and routing resumes when it answers.
bool cached_answer(sip& s, int id, const str& name, int type, const char* what, str& answer) {
  dns_resolver* dns = s.dns();
  if (dns == nullptr || dns->lookup_cache(name, type, answer)) return true;
  dns->request_dns(str(what), name, type, sip::route_pending_packet, &s, id_arg(id));
  return false;
}

// The name with its CNAME chain followed, as far as cached.
str canonical_name(sip& s, const str& host) {
  str name = host;
  if (dns_resolver* dns = s.dns()) dns->resolve_cname_chain(name);
  return name;
}

route_step resolve_a(sip& s, int id, pending_packet& p, const route_entry& e) {
  p.failure_code = 404;
  p.failure_reason = str("Not Found");
  const str& tr = e.transport;
  if (!is_transport(tr)) SIP_LOG(0, "SIP: Unknown transport layer %s\n", tr.c_str());
  const str port = e.port.empty() ? str(tr == "tls" ? "5061" : "5060") : e.port;
  list<str> addresses;
  if (!dns_resolver::needs_resolution(e.host)) {
    addresses.push_back(e.host);
  } else {
    str answer;
    if (!cached_answer(s, id, canonical_name(s, e.host), kDnsA, "SIP A", answer)) return route_step::wait;
    addresses = answer_lines(answer);
  }
  ++p.lookups;
  p.plan.pop_front();
  route_plan entries;
  for (const str& a : addresses) entries.push_back(entry_for(tr, a.field(0, ' '), port));
  insert_in_order(p.plan, entries);
  return route_step::next;
}

route_step resolve_srv(sip& s, int id, pending_packet& p, const route_entry& e) {
  p.failure_code = 404;
  p.failure_reason = str("Not Found");
  const str& tr = e.transport;
  if (!is_transport(tr)) SIP_LOG(0, "SIP: Unknown transport layer %s\n", tr.c_str());
  str answer;
  if (!cached_answer(s, id, canonical_name(s, e.host), kDnsSrv, "SIP SRV", answer)) return route_step::wait;
  ++p.lookups;
  p.plan.pop_front();
  route_plan entries;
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
  return route_step::next;
}

// The steps one SIP NAPTR record of a URL lookup names (D2U, D2T with the
// flags S, A, U and P); empty when it names none.
route_plan naptr_steps(const str& service, const naptr_flags& f, const str& target, bool sips) {
  route_plan produced;
  bool secure = false;
  for (const str& field : service_fields(service)) {
    if (field == "SIPS") {
      secure = true;
    } else if (field == "D2U") {
      if (f.s) produced.push_back(route_entry::lookup_srv(str("udp"), target));
      if (f.a) produced.push_back(route_entry::lookup_a(str("udp"), target, str("5060")));
      if (f.u) produced.push_back(route_entry::lookup_url(str("udp"), target));
      if (f.p) {
        produced.push_back(route_entry::lookup_url(str("udp"), target));
        SIP_LOG(1, "SIP: P Flag on NAPTR record ignored\n");
      }
      if (f.none()) SIP_LOG(1, "NAPTR: No flag set\n");
    } else if (field == "D2T") {
      if (f.s) produced.push_back(route_entry::lookup_srv(str(secure ? "tls" : "tcp"), target));
      if (f.a)
        produced.push_back(sips ? route_entry::lookup_a(str("tls"), target, str("5061"))
                                : route_entry::lookup_a(str("tcp"), target, str("5060")));
      if (f.u || f.p) produced.push_back(route_entry::lookup_url(str(sips ? "tls" : "tcp"), target));
      if (f.none()) SIP_LOG(1, "NAPTR: No flag set\n");
    }
  }
  return produced;
}

// The URL's host without NAPTR records: SRV for every transport the URL
// allows, then its A records.
void fall_back_to_srv(route_plan& plan, const str& tr, const str& host, const str& default_port) {
  plan.push_front(route_entry::lookup_a(tr.empty() ? str("udp") : tr, host, default_port));
  if (!(tr == "tcp") && !(tr == "tls")) plan.push_front(route_entry::lookup_srv(str("udp"), kSrvUdp + host));
  if (!(tr == "udp") && !(tr == "tls")) plan.push_front(route_entry::lookup_srv(str("tcp"), kSrvTcp + host));
  if (!(tr == "udp") && !(tr == "tcp")) plan.push_front(route_entry::lookup_srv(str("tls"), kSrvTls + host));
}

route_step resolve_url(sip& s, int id, pending_packet& p, const route_entry& e) {
  url u(e.host);
  u.update();
  str tr = is_transport(e.transport) ? e.transport.to_lower() : str();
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
    p.plan.push_front(route_entry::lookup_a(tr, maddr, port));
    return route_step::next;
  }
  if (!dns_resolver::needs_resolution(host)) {
    if (tr.empty()) tr = str(sips ? "tls" : "udp");
    if (port.empty()) port = default_port();
    p.plan.pop_front();
    p.plan.push_front(route_entry::address(tr, host, port));
    return route_step::next;
  }
  const str name = canonical_name(s, host);
  str answer;
  if (!port.empty()) {
    if (!cached_answer(s, id, name, kDnsA, "SIP A", answer)) return route_step::wait;
    ++p.lookups;
    p.plan.pop_front();
    list<str> addresses = answer_lines(answer);
    if (addresses.empty()) return route_step::next;
    if (tr.empty()) tr = str(sips ? "tls" : "udp");
    p.plan.push_front(route_entry::address(tr, addresses.front().field(0, ' '), port));
    return route_step::next;
  }
  if (!cached_answer(s, id, name, kDnsNaptr, "SIP NAPTR", answer)) return route_step::wait;
  ++p.lookups;
  p.plan.pop_front();
  if (answer.empty()) {
    fall_back_to_srv(p.plan, tr, host, default_port());
    return route_step::next;
  }
  for (const str& rec : dns_resolver::order_naptr_records(answer)) {
    str service = record_field(rec, 3);
    if (!naptr_service_is_sip(service)) continue;
    str target = regex_substitute(u.to_string(), record_field(rec, 4), str());
    if (target.empty()) target = record_field(rec, 5);
    if (target.empty()) continue;
    if (target.ends_with(str("."))) target = target.substr(0, target.length() - 1);
    route_plan produced = naptr_steps(service, read_naptr_flags(record_field(rec, 2)), target, sips);
    if (produced.empty()) continue;
    for (const route_entry& step : produced) p.plan.push_front(step);
    break;
  }
  return route_step::next;
}

route_step resolve_enum(sip& s, int id, pending_packet& p, const route_entry& e) {
  const str name = canonical_name(s, e.host.to_lower());
  str answer;
  if (!cached_answer(s, id, name, kDnsNaptr, "SIP ENUM", answer)) return route_step::wait;
  ++p.lookups;
  p.plan.pop_front();
  if (answer.empty()) return route_step::next;
  while (!p.plan.empty() && p.plan.front().type == route_entry::kind::enum_domain) p.plan.pop_front();
  // The number to rewrite is the user part of the step after the ENUM
  // steps (the third word of its text).
  str input;
  if (!p.plan.empty()) {
    url next(p.plan.front().text().field(2, ' '));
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
        sip_message request = p.whole_message();
        s.enum_redirect(request, target);
        return route_step::wait;
      }
      if (f.s || f.a) productive = true;
      else SIP_LOG(1, "NAPTR: No flag set\n");
    }
    if (productive) break;
  }
  return route_step::next;
}

}  // namespace

void sip::route_pending_packet(void* self, void* idp) { static_cast<sip*>(self)->route_pending_packet(id_of(idp), 0); }

void sip::route_pending_packet(int id, int t1) {
  sip* s = this;
  for (;;) {
    pending_packet* found = s->find_pending(id);
    if (found == nullptr) {
      SIP_LOG(2, "SIP: route pending packet: invalid id %d\n", id);
      return;
    }
    pending_packet& p = *found;
    sip_message& m = p.whole_message();
    if (p.plan.empty()) {
      if (is_discover(m)) {
        s->line_trusted_hosts(m.identity);
        keep_request_marks(p);
        return;
      }
      SIP_LOG(2, "SIP: packet %d dest invalid %s:%s:%d for %s %s/%s\n", id, p.dest_transport.c_str(),
              p.dest_host.c_str(), p.dest_port, m.is_request ? "Request" : "Response", m.cseq_method.c_str(),
              m.call_id.c_str());
      if (m.is_request) s->final_transport_error(id);
      else s->pending_packets.erase(id);
      return;
    }
    // A copy: the step changes the plan it came from.
    const route_entry entry = p.plan.front();
    SIP_LOG(8, "SIP: route pending packet %d: entry=%s all %d\n", id, entry.text().c_str(), s->pending_packets.count());
    if (entry.is_lookup() && p.lookups >= kMaxLookups) {
      SIP_LOG(2, "SIP: packet %d: too many lookups, dropping the plan\n", id);
      p.plan.clear();
      continue;
    }
    route_step step = route_step::next;
    switch (entry.type) {
      case route_entry::kind::udp: step = route_udp(*s, id, p, entry, t1); break;
      case route_entry::kind::tcp:
      case route_entry::kind::tls: step = route_stream(*s, id, p, entry); break;
      case route_entry::kind::a: step = resolve_a(*s, id, p, entry); break;
      case route_entry::kind::srv: step = resolve_srv(*s, id, p, entry); break;
      case route_entry::kind::url: step = resolve_url(*s, id, p, entry); break;
      case route_entry::kind::enum_domain: step = resolve_enum(*s, id, p, entry); break;
      case route_entry::kind::unknown:
        // A step of no known type can never be sent: fail the packet now.
        SIP_LOG(0, "SIP: Internal error: Unknown DNS resolve type %s\n", entry.transport.to_lower().c_str());
        p.plan.clear();
        break;
    }
    if (step == route_step::wait) return;
  }
}

void sip::reroute_pending_packet(pending_packet& packet) {
  const int id = packet.id;
  for (;;) {
    pending_packet* p = find_pending(id);
    if (p == nullptr) return;
    sip_message& m = p->whole_message();
    if (p->plan.empty()) {
      if (is_discover(m)) line_trusted_hosts(m.identity);
      else final_transport_error(id);
      return;
    }
    const route_entry entry = p->plan.front();
    if (!entry.is_address()) {
      route_pending_packet(this, id_arg(id));
      return;
    }
    const str kind = entry.transport_name();
    p->dest_transport = kind;
    p->dest_host = entry.host;
    p->dest_port = entry.port.to_int(0);
    p->plan.pop_front();
    if (is_discover(m)) {
      add_discovered_address(m.identity, kind, ip_from_text(p->dest_host));
      continue;
    }
    if (host_dirty(kind, p->dest_host, p->dest_port)) continue;
    send_a_packet(*p, "Tx");
    p = find_pending(id);
    if (p != nullptr && p->retransmit && kind == "udp") {
      p->elapsed_ms = 0;
      p->interval_ms = get_sip_retry_t1(config());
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
