// Client transactions: sending a message, its transmission and
// retransmission, its lifetime and its transaction timer. Routing is in
// sip_resolve.cpp, the placeholders in sip_placeholders.cpp.

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "Common/dns/dns_resolver.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_interface.h"

namespace {

const char kUnit[] = "sip/sip_send";
// Requests and responses draw from this one counter. Timers carry the id instead of a pointer, so
// a callback that fires after its entry was erased gets null from find_pending and stops there.
int next_packet_id = 1000000;

// The id travels inside the pointer value itself, so there is nothing to free; id_of is the exact
// inverse, and the result must not be dereferenced.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

bool is_transport(const str& t) { return t == "udp" || t == "tcp" || t == "tls"; }

}  // namespace

// Milliseconds; zero or a negative setting falls back to 500.
int get_sip_retry_t1(const sip_config& config) {
  int t1 = config.setting_int(sid::sip_retry_t1, 0);
  return t1 > 0 ? t1 : 500;
}

// A factor of T1, not a time: the default 64 with a T1 of 500 gives a limit of 32000 ms. A value
// outside 1 to 64 is replaced, not clamped, so 100 gives 64 and so does 0.
int get_sip_request_timeout(const sip_config& config) {
  int f = config.setting_int(sid::sip_request_timeout, 0);
  return f >= 1 && f <= 64 ? f : 64;
}

int get_max_forwards(const sip_config& config) {
  int n = config.setting_int(sid::max_forwards, 0);
  return n > 0 ? n : 70;
}

dns_resolver* sip::dns() { return resolver; }

pending_packet* sip::find_pending(int id) { return pending_packets.find(id); }

// --- transmission -------------------------------------------------------------

void sip::send_a_packet(pending_packet& p, const char* tag) {
  (void)tag;
  const int id = p.id;
  str transport = p.dest_transport;
  str host = p.dest_host;
  int port = p.dest_port;
  bool compact = sip_setting_on(sid::short_form);
  sip_message& m = p.whole_message();
  if (m.is_request)
    SIP_LOG(8, "SIP: send %s (%s: %s) -> %s:%s:%d\n", m.method.c_str(), m.cseq_number.c_str(), m.call_id.c_str(),
            transport.c_str(), host.c_str(), port);
  else
    SIP_LOG(8, "SIP: send %d %s (%s: %s) -> %s:%s:%d\n", m.status, m.cseq_method.c_str(), m.cseq_number.c_str(),
            m.call_id.c_str(), transport.c_str(), host.c_str(), port);

  if (m.is_request && m.method == sip_names::ACK) {
    connection* leg = connections.find_by_sip_call_id(m.call_id);
    // The leg's noted CSeq is cleared by the first ACK that carries it, so the inhibit timer
    // starts once. With ack_cseq 2, ACK 2 sets it to 0, and a repeat of ACK 2 no longer matches
    // unless the leg has noted the number again.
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
  // A route may carry "?" where the transport was not settled; such a packet ends here, before it
  // is formatted, sent or traced.
  if (!udp && !(transport == "tcp" || transport == "tls")) {
    SIP_LOG(0, "SIP: send_a_packet: Transport %s not supported\n", transport.c_str());
    return;
  }
  // The flow noted here is what plan_request_route later uses for the identity's other requests.
  // Over UDP it is noted even if the REGISTER is then held back for STUN.
  if (udp && register_of_identity) {
    registration& r = registrations[m.identity];
    r.flow_transport = str("udp");
    r.flow_address = ip_from_text(host);
    r.flow_port = port;
    // A REGISTER with Expires 0, which removes a binding, does not wait for STUN.
    if (m.expires.to_int(0) != 0 && stun_needed_before_register(m.identity)) {
      r.waits_for_stun = 1;
      // The entry is dropped by its lifetime timer almost at once instead of being erased here,
      // because the caller still holds the reference p.
      timeout::start(p.lifetime_timer, kUnit, __LINE__, "void sip::send_a_packet(pending_packet &)", 1,
                     remove_pending_packet, 0, this, id_arg(id));
      SIP_LOG(9, "not sending register yet, cause stun still needed\n");
      // The held REGISTER never went out, so its number is given back: with 8 as the last one
      // used, the registration returns to 7.
      if (r.last_register_cseq == m.cseq_number.to_int(0)) --r.last_register_cseq;
      return;
    }
  }
  // A repeated request gets a response or ACK sent again as it was sent;
  // a request of the phone's own is sent again from its message, so its
  // text is not kept.
  const bool resent_as_text = !m.is_request || m.method == sip_names::ACK;
  str text = wire_text(m, transport, host, p.local_address, compact ? 1 : 0);
  if (udp && resent_as_text) p.wire_text = text;
  // From the callback on, only local copies are read and neither p nor m, so the rest works even
  // if the entry is gone by then. Keep it so when adding code below.
  int identity = m.identity;
  if (send_callback != nullptr) send_callback(send_context, id_arg(id), text, transport, host, port);
  trace.enabled = sip_tracing;
  trace.flood = flood_tracing;
  trace.record(text, transport, host, port, 0);
  if (!udp && register_of_identity) {
    registration& r = registrations[identity];
    r.flow_transport = transport;
    r.flow_address = ip_from_text(host);
    r.flow_port = port;
  }
}

// --- retransmission ---------------------------------------------------------------

void sip::resend_packet(void* self, void* idp) {
  // Each firing adds the wait just ended to elapsed_ms, picks the next wait and sends again. With
  // T1 500 and the limit 32000, an INVITE is repeated at 500, 1500, 3500, 7500, 15500 and 31500
  // ms; the next wait would be 32000, is cut to 500, and the firing at 32000 ends the transaction.
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  pending_packet* found = s->find_pending(id);
  if (found == nullptr) {
    SIP_LOG(4, "SIP: resend packet: invalid id %d\n", id);
    return;
  }
  pending_packet& p = *found;
  // Only a retransmitting UDP packet with a usable host is repeated to the same place. Everything
  // else, including a packet whose host was marked dirty in the meantime, goes back to routing.
  if (!p.retransmit || p.dest_host.empty() || p.dest_transport != "udp" ||
      (!p.ignore_dirty_host() && s->host_dirty(p.dest_transport, p.dest_host, p.dest_port))) {
    s->reroute_pending_packet(p);
    return;
  }
  const int t1 = get_sip_retry_t1(s->config());
  const int limit = get_sip_request_timeout(s->config()) * t1;
  const sip_message& m = p.whole_message();
  // An interval of 60000 is the mark send_response puts on a provisional answer to an INVITE when
  // PRACK is not required. Such an answer is repeated every minute without counting towards the
  // limit, so a call may ring for longer than the transaction time.
  if (!m.is_request && p.interval_ms == 60000) {
    SIP_LOG(9, "SIP: resend_packet id %d in %d/%d\n", id, p.interval_ms, p.elapsed_ms);
    s->send_a_packet(p, "Tr");
    // The entry is looked up anew after the send, and no timer is started if it has gone; p must
    // not be used past this point.
    pending_packet* again = s->find_pending(id);
    if (again == nullptr) return;
    // The lifetime has to be renewed at each repeat: with the default settings it is 70000 ms,
    // enough to reach the next repeat after 60000 but not the one after that.
    s->update_packet_ttl(*again, t1);
    timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)", 60000,
                   resend_packet, 0, s, id_arg(id));
    return;
  }
  if (m.is_request) {
    if (m.cseq_method == sip_names::INVITE) {
      // An answered INVITE is not repeated, while other requests go on after an answer at the
      // steady T2 pace until the limit. An INVITE's interval doubles without the T2 cap that holds
      // for the others.
      if (p.answered) return;
      p.elapsed_ms += p.interval_ms;
      p.interval_ms *= 2;
    } else {
      p.elapsed_ms += p.interval_ms;
      p.interval_ms = p.answered ? sip_timer_t2 : std::min(2 * p.interval_ms, sip_timer_t2);
    }
  } else {
    // Only answers to an INVITE above 100 are repeated by timer. A provisional one doubles its
    // interval freely, a final one is capped at T2.
    if (!(m.cseq_method == sip_names::INVITE) || m.status <= 100) return;
    p.elapsed_ms += p.interval_ms;
    if (m.status < 200) p.interval_ms *= 2;
    else p.interval_ms = std::min(2 * p.interval_ms, sip_timer_t2);
  }
  // The last wait is shortened so that the timer fires at the limit and not after it.
  int left = std::abs(limit - p.elapsed_ms);
  if (left < p.interval_ms) p.interval_ms = left;
  if (p.elapsed_ms >= limit) {
    // A refusal of an INVITE whose call has already ended (a 487 after a
    // CANCEL, a busy phone's 486) just stops when its ACK does not come: a
    // peer that gave up, or lost it under load, is no failure of ours.
    if (!m.is_request && m.status >= 300 && s->find_connection_of_response(m) == nullptr) {
      SIP_LOG(6, "SIP: transaction_timeout udp: %d (%d)\n", id, p.elapsed_ms);
      return;
    }
    SIP_LOG(3, "SIP: transaction_timeout udp: %d (%d)\n", id, p.elapsed_ms);
    // Both calls get the id only, so the entry must still be in the table here.
    if (m.is_request) s->on_transport_error(id);
    else s->final_transport_error(id);
    return;
  }
  SIP_LOG(9, "SIP: resend_packet: id %d in %d/%d all %d\n", id, p.interval_ms, p.elapsed_ms,
          s->pending_packets.count());
  s->send_a_packet(p, "Tr");
  pending_packet* again = s->find_pending(id);
  if (again == nullptr) return;
  timeout::start(again->retransmit_timer, kUnit, __LINE__, "static void sip::resend_packet(void *, void *)",
                 again->interval_ms, resend_packet, 0, s, id_arg(id));
}

void sip::update_packet_ttl(pending_packet& p) { update_packet_ttl(p, get_sip_retry_t1(config())); }

// Sets how long the entry stays in the table, counted from now. With the defaults, 64 * 500 + 3000
// gives 35000 ms for the short-lived methods and twice that, 70000, for the rest. Smaller settings
// do not go below 70000 for the rest: a factor of 10 gives 8000, doubled 16000, raised to 70000.
// The 3000 ms on top let the transaction limit pass before the entry disappears, as the timeout
// handlers need to find it.
void sip::update_packet_ttl(pending_packet& p, int t1) {
  int life = get_sip_request_timeout(config()) * t1 + 3000;
  bool short_life = p.method() == sip_names::NOTIFY || p.method() == sip_names::OPTIONS ||
                    p.method() == sip_names::SUBSCRIBE || p.cseq_method() == sip_names::NOTIFY ||
                    p.cseq_method() == sip_names::SUBSCRIBE;
  if (!short_life) {
    life *= 2;
    if (life < 70000) life = 70000;
  }
  timeout::startCoarse(p.lifetime_timer, kUnit, __LINE__, "void sip::update_packet_ttl(pending_packet &)", life,
                       remove_pending_packet, this, id_arg(p.id));
}

// One single wait for the whole transaction limit, without repeats. It runs on the same
// retransmit_timer as resend_packet, so a packet has one or the other, and the stop functions
// below end either.
void sip::update_packet_timeout(pending_packet& p) {
  const sip_message& m = p.whole_message();
  // Every request but ACK is a transaction of its own (Timer B or F); of the
  // responses only a 2xx to INVITE waits for its ACK.
  bool watched = m.is_request ? !(m.method == sip_names::ACK)
                              : (m.status >= 200 && m.status <= 299 && m.cseq_method == sip_names::INVITE);
  if (!watched) return;
  timeout::start(p.retransmit_timer, kUnit, __LINE__, "void sip::update_packet_timeout(pending_packet &)",
                 get_sip_request_timeout(config()) * get_sip_retry_t1(config()), transaction_timeout, 0, this,
                 id_arg(p.id));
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
  if (p->method() == sip_names::DISCOVER) return;
  // Copies, because the host is still marked after calls that may remove the entry.
  str transport = p->dest_transport;
  str host = p->dest_host;
  int port = p->dest_port;
  // A request with routes left moves on to the next one instead of failing. The host is marked
  // dirty first, so that the new routing already sees the mark.
  if (p->is_request() && !p->plan.empty()) {
    s->mark_host_dirty(transport, host, port, -1);
    route_pending_packet(s, idp);
    return;
  }
  SIP_LOG(3, "SIP: final transaction timeout %d (%s:%s:%d\n%s)\n", id, transport.c_str(), host.c_str(), port,
          p->call_id().c_str());
  if (p->is_request()) {
    s->mark_host_dirty(transport, host, port, -1);
    s->final_transport_error(id);
  } else {
    // The entry of a response is erased last, since final_transport_error gets nothing but its id.
    s->final_transport_error(id);
    s->mark_host_dirty(transport, host, port, -1);
    s->pending_packets.erase(id);
  }
}

// Stops the timer of each packet, of whatever method, that the identity has under this Call-ID. As
// with the two functions below, the entries stay until their lifetime ends, so they can still be
// found, but neither repeat nor report a timeout.
void sip::stop_subscription_retransmissions(int identity, const str& sip_call_id) {
  for (pending_packet* q : pending_packets.with_call_id(sip_call_id)) {
    pending_packet& p = *q;
    if (p.identity() == identity && p.call_id() == sip_call_id) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d/%d stopped retransmission\n", identity, p.id);
    }
  }
}

void sip::stop_call_retransmissions(const str& gui_call_id) {
  for (pending_packet* q : pending_packets.with_gui_call_id(gui_call_id)) {
    pending_packet& p = *q;
    // Requests only; stop_dialog_retransmissions is the counterpart for the responses to an INVITE
    // of the same call.
    if (p.is_request() == 1 && p.gui_call_id() == gui_call_id && p.cseq_method() == sip_names::INVITE) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d stopped retransmission\n", p.id);
    }
  }
}

void sip::stop_dialog_retransmissions(const str& gui_call_id) {
  for (pending_packet* q : pending_packets.with_gui_call_id(gui_call_id)) {
    pending_packet& p = *q;
    if (p.is_request() != 1 && p.gui_call_id() == gui_call_id && p.cseq_method() == sip_names::INVITE) {
      p.retransmit_timer.stop();
      SIP_LOG(6, "SIP: packet %d stopped retransmission\n", p.id);
    }
  }
}

// --- sending ------------------------------------------------------------------------

namespace {

// Where a response goes (RFC 3261 18.2.2, RFC 3581): the source of the
// request on a stream, the maddr, the received address with rport or the
// sent-by port, else the sent-by host looked up as a URL.
route_entry route_by_via(sip& s, const sip_message& response, const str& top) {
  static const str kReceived("received"), kMaddr("maddr"), kRport("rport");
  // For "SIP/2.0/UDP pc:5080;received=h;rport=6000" this yields transport udp, sent-by pc:5080 and
  // the response goes to h at 6000; without rport it goes to h at 5080, and without any port to h
  // at 5060.
  str protocol = top.field(0, ' ');
  int blank = top.find_first_of(" \t");
  str rest = blank < 0 ? str() : top.substr(blank + 1).trim();
  int semi = rest.find(';', 0);
  str sent_by = (semi < 0 ? rest : rest.substr(0, semi)).trim();
  str params = semi < 0 ? str() : rest.substr(semi + 1);
  // The order here fixes the indexes of found below: 0 received, 1 maddr, 2 rport.
  static const str* const kNames[] = {&kReceived, &kMaddr, &kRport};
  str found[3];
  get_header_params(params, kNames, found, 3, ';');
  const str& received = found[0];
  const str& maddr = found[1];
  const str& rport = found[2];
  str sent_host, sent_port;
  split_host_port_cached(sent_by, sent_host, sent_port);
  sent_port = sent_port.trim();
  str port = rport.empty() ? sent_port : rport;
  str last3 = protocol.length() >= 3 ? protocol.right(3) : protocol;
  str tr = last3.to_lower();
  if (!is_transport(tr)) {
    SIP_LOG(3, "SIP: Unsupported transport layer  %s\n", last3.c_str());
    tr = str("?");
  }
  static const str kTlsPort("5061"), kSipPort("5060");
  const str& def_port = tr == "tls" ? kTlsPort : kSipPort;
  host_port source;
  // On a stream the response belongs on the connection the request came in on, so its source goes
  // before anything the Via says. A port of 0 counts as no source.
  if (!(tr == "udp") && s.received_request_source(response, source) && source.port != 0)
    return route_entry::address(tr, ip_to_text(source.address, source.address.length() == 16), str(source.port, 0));
  // With maddr the sent-by port applies and rport is ignored, as rport describes the source and
  // not the multicast or proxy address.
  if (!maddr.empty()) return route_entry::lookup_a(tr, maddr, sent_port.empty() ? def_port : sent_port);
  if (!received.empty()) {
    str rp = sent_port.is_number() ? sent_port : def_port;
    if (!rport.empty()) rp = rport;
    return route_entry::address(tr, host_of_host_port(received), rp);
  }
  // A port in the Via fixes the destination to that host and port; only a sent-by without one is
  // looked up with the records a URL may have.
  if (!port.empty()) return route_entry::address(tr, sent_host, port.is_number() ? port : def_port);
  return route_entry::lookup_url(tr, sent_by);
}

// A transaction sends several responses to one top Via. Over UDP the route
// is the Via's alone, so the last one is kept with its own copy of the Via.
struct via_route_memo {
  str via;
  route_entry route;
};

route_entry response_route(sip& s, const sip_message& response) {
  static via_route_memo memo;
  // The Via list must not be empty; both send_response overloads return early on an empty one.
  const str& top = response.via.front();
  if (!memo.via.empty() && memo.via.equals(top, true)) return memo.route;
  heap_scope lives_on;  // the memo outlasts the burst
  str via(top.data(), top.length());
  route_entry route = route_by_via(s, response, via);
  // Routes of other kinds are worked out each time: a stream's depends on the source of the
  // particular request, which the Via text does not show.
  if (route.type == route_entry::kind::udp) {
    memo.via = via;
    memo.route = route;
  }
  return route;
}

}  // namespace

// Deferral applies to requests only; a response is routed at once whatever the flag says.
void sip::send_packet(const sip_message& given, bool deferred) {
  if (given.is_request) send_request(given, deferred);
  else send_response(given);
}

void sip::send_packet(sip_message&& given, bool deferred) {
  if (given.is_request) send_request(given, deferred);
  else send_response(std::move(given));
}

void sip::send_response(const sip_message& given) {
  // The response's route comes from its top Via, so without one there is nowhere to send it.
  if (given.via.empty()) return;
  zone_scope kept_for_its_lifetime;  // the entry's copy of the message
  // The copy leaves the caller's message intact, while the other overload moves from its argument.
  sip_message copy(given);
  kept_for_its_lifetime.end();
  send_response(std::move(copy));
}

namespace {

// Sent packets kept at most before the oldest responses that wait for
// nothing go: each answer to a flood of requests is kept for its
// lifetime, so a repeated request gets it again, and must not pile up.
constexpr int kMaxPendingPackets = 1024;

// Drops the oldest kept responses until the table is under its cap. The
// phone's own requests and the 2xx to INVITE that wait for their ACK stay;
// an error answer to an INVITE goes too (its retransmissions end early),
// as a flood of INVITEs would otherwise keep one for each for 32 s.
void drop_oldest_kept_responses(sent_packets& packets) {
  // Called before the new entry is added: at 1024 one response goes, and the addition brings the
  // table back to 1024. The scan relies on the table listing older entries first, and starts
  // afresh after each erase. If nothing qualifies, the table is allowed to grow past the cap.
  while (packets.count() >= kMaxPendingPackets) {
    const pending_packet* oldest = nullptr;
    for (const pending_packet& p : packets)
      if (!p.is_request() && (!p.retransmit || p.message().status >= 300)) {
        oldest = &p;
        break;
      }
    if (oldest == nullptr) return;
    packets.erase(oldest->id);
  }
}

}  // namespace

void sip::send_response(sip_message&& given) {
  if (given.via.empty()) return;
  drop_oldest_kept_responses(pending_packets);
  // A newer response of the same server transaction replaces the older.
  const str call_id = given.call_id;  // the entry's message keeps the text
  // Hashed once and used twice, for the search of older responses and for the index of the new
  // entry.
  const hashed_key call_id_key(call_id);
  for (int older : pending_packets.ids_with_call_id(call_id_key)) {
    const pending_packet& k = *pending_packets.find(older);
    const sip_message& o = k.message();
    // The top Via carries the branch, so with CSeq and the number of Vias it identifies the server
    // transaction. When a 200 follows a 180 to the same INVITE, the 180's entry goes here and is
    // not repeated any more.
    if (!k.is_request() && o.cseq_number == given.cseq_number && o.cseq_method == given.cseq_method &&
        o.via.count() == given.via.count() && o.via.front() == given.via.front())
      pending_packets.erase(older);
  }
  const int id = next_packet_id++;
  zone_scope kept_for_its_lifetime;  // the entry and its copy of the message
  pending_packet& p = pending_packets.add(id);
  // The route has to be taken before the next line moves the message away; from then on only
  // p.message() may be read.
  p.plan.push_back(response_route(*this, given));
  p.set_message(std::move(given));  // a response goes out as given: no submitted copy
  pending_packets.index(p, call_id_key);
  kept_for_its_lifetime.end();
  const sip_message& m = p.message();
  const int t1 = get_sip_retry_t1(config());
  p.elapsed_ms = 0;
  p.interval_ms = t1;
  // Comes after set_message because the lifetime depends on the method.
  update_packet_ttl(p, t1);
  // These are sent once and kept only to answer a repeated request. Other answers to an INVITE are
  // repeated by resend_packet, and the 60000 below selects its once-a-minute branch.
  if (m.status == 100 || !(m.cseq_method == sip_names::INVITE)) {
    p.retransmit = 0;
  } else {
    p.retransmit = 1;
    if (m.status < 200 && !sip_setting_on(sid::require_prack)) p.interval_ms = 60000;
  }
  route_pending_packet(id, t1);
}

// False, with the reason logged, when the request lacks what every request
// must carry.
bool sip::request_is_complete(const sip_message& work) {
  // A missing identity is only logged and the request still goes out; each of the checks that
  // follow refuses it.
  if (work.identity < 0) SIP_LOG(4, "SIP: send_packet: Identity for packet %s is not set\n", work.call_id.c_str());
  if (work.from.uri.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing From in %s\n", work.call_id.c_str());
    return false;
  }
  if (work.to.uri.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing To in %s\n", work.call_id.c_str());
    return false;
  }
  if (work.call_id.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing Call-ID\n");
    return false;
  }
  if (work.cseq_number.empty()) {
    SIP_LOG(2, "SIP: send_packet: Missing CSeq Number in %s\n", work.call_id.c_str());
    return false;
  }
  return true;
}

// The route plan of a request: an explicit destination (or the identity's
// registration flow), the outbound proxies, ENUM for a phone number, else
// the next hop's URL.
void sip::plan_request_route(sip_message& work, pending_packet& p) {
  const bool own_identity = work.identity >= 0 && work.identity < 12;
  // The transport stays "?" unless the Contact settles it: its transport parameter first, then a
  // sips scheme.
  str tr("?");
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
    // A flow_port of 0 means no flow was noted by a REGISTER yet. A flow is written as "transport
    // address port" and then takes the same path as an explicit plan.
    if (flow && reg.flow_port > 0)
      work.route_plan = reg.flow_transport + " " + ip_to_text(reg.flow_address, false) + " " + str(reg.flow_port, 0);
  }
  if (!work.route_plan.empty()) {
    SIP_LOG(8, "SIP: Routing to explicit plan %s\n", work.route_plan.c_str());
    p.plan.push_back(route_entry::parse(work.route_plan));
    routed = true;
  }
  // Proxies are numbered from 0 and the first empty one ends the list, so a gap hides those after
  // it. Each becomes a further plan entry in order, which transaction_timeout can fall back on
  // when an earlier one does not answer.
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
      p.plan.push_back(route_entry::lookup_url(tr, text));
      routed = true;
      work.next_hop_request_uri = 0;
    }
  }
  str next_hop;
  // next_hop_request_uri becomes 1 only when the Request-URI itself decides the destination, and 0
  // when a Route or a proxy does.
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
    // A tel URI names no host to look up, so the identity's own host setting takes its place.
    if (req.scheme == "tel") url_target = sip_array_setting(aid::user_host, work.identity + 1);
  }
  if (hop.get_param(str("phone")) == "yes") {
    list<str> suffixes = sip_setting(sid::enum_suffix).tokenize(str(","), str(" \t\r\n"), true);
    // Walking backwards and pushing to the front keeps the order of the setting: for the suffixes
    // "a,b", b goes in first and then a before it, giving a, b and after them the routes planned
    // so far.
    for (auto it = suffixes.rbegin(); it.valid(); --it) {
      str domain = enum_domain_of_number(hop.user, *it);
      if (domain.empty()) continue;
      SIP_LOG(8, "SIP: Converted number %s into %s\n", hop.user.c_str(), domain.c_str());
      p.plan.push_front(route_entry::lookup_enum(domain));
    }
    if (!routed) p.plan.push_back(route_entry::lookup_url(tr, url_target));
  } else if (!routed) {
    SIP_LOG(8, "SIP: No special routing, routing to %s\n", next_hop.c_str());
    p.plan.push_back(route_entry::lookup_url(tr, url_target));
  }
}

void sip::send_request(const sip_message& given, bool deferred) {
  // Everything added below goes into this copy; given stays untouched, because it is stored at the
  // end as the submitted form, without the Via and the other additions.
  sip_message work = given;
  if (!request_is_complete(work)) return;
  if (work.max_forwards.empty()) work.max_forwards = str(get_max_forwards(config()), 0);

  const int id = next_packet_id++;
  zone_scope kept_for_its_lifetime;  // the entry and its copies of the message
  pending_packet& p = pending_packets.add(id);
  p.dest_port = 0;
  p.elapsed_ms = 0;
  const int t1 = get_sip_retry_t1(config());
  p.interval_ms = t1;
  // An ACK gets no answer, so repeating it by timer would never be stopped by one.
  p.retransmit = work.method == sip_names::ACK ? 0 : 1;
  update_packet_ttl(p, t1);
  // The text includes the leading ";branch=", so a branch set by the caller must have that form
  // too. The prefix z9hG4bK marks a branch as unique per RFC 3261.
  if (work.branch.empty()) work.branch = str(";branch=z9hG4bK-") + random_alnum(12);
  if (work.identity >= 0 && work.identity < 12) {
    str require = sip_array_setting(aid::user_proxy_require, work.identity + 1);
    if (!require.empty()) work.add_header(str("Proxy-Require"), str(), require);
  }
  // Planning may change the message, its route_plan and next_hop_request_uri, so it must come
  // before the message is moved into the entry.
  plan_request_route(work, p);
  // Only the start of the Via is left as a placeholder, since the plan can still lead to different
  // transports. The branch and rport are fixed here.
  str top("{x-qelt-via}");
  top.append(work.branch);
  if (sip_setting_on(sid::enable_rport_rfc3581)) top.append(";rport");
  work.via.push_front(top);
  p.set_message(std::move(work));
  pending_packets.index(p);
  p.submitted.make(given);
  kept_for_its_lifetime.end();
  // With a delay of 0 the routing runs from the timer, after the caller has returned, so no
  // transport error can reach the caller in the middle of its own work.
  if (deferred) {
    timeout::start(p.retransmit_timer, kUnit, __LINE__, "void sip::send_packet(const sip_message &, bool = false)", 0,
                   route_pending_packet, 0, this, id_arg(id));
    return;
  }
  route_pending_packet(id, t1);
}
