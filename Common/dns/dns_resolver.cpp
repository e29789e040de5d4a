/*
 * Resolves names by way of a cache: a request is served from it, joins an equal pending query or
 * starts a new one, and its callback gets no records but looks them up afterwards. A query is
 * sent, resent by its timer and moved from server to server until an answer is accepted or the
 * servers are used up. Answers are stored by owner and type, CNAME chains are followed through the
 * cache, and a follow-up query inherits the waiters when the chain's end is not there. Names are
 * compared in full lower-case form, so callers' names pass through full_name first. Queries are
 * deleted when they finish, so code that calls send or finish must not touch the query afterwards.
 */
#include "Common/dns/dns_resolver.h"

#include "Common/dns/dns_message.h"
#include "Common/eventloop/tplsocket.h"
#include "core/clock.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/random.h"

namespace {

constexpr uint32_t kEmptyAnswerSecs = 60;
// Limits follow-up queries for one request, whereas kMaxChainSteps limits one walk through cached
// CNAME records.
constexpr int kMaxCnameDepth = 8;
constexpr int kMaxChainSteps = 16;

// Indexed by dns_record_type, as is kTypeNames: the order of both must follow that enum. kDnsCname
// is 2, so the CNAME entry stands third.
const int kWireTypes[] = {dns::kWireA, dns::kWireSrv, dns::kWireCname, dns::kWireNaptr};
const char* const kTypeNames[] = {"A", "SRV", "CNAME", "NAPTR"};

int wire_of(int type) { return type >= 0 && type <= kDnsNaptr ? kWireTypes[type] : 0; }
int type_of_wire(int wire) {
  for (int t = 0; t <= kDnsNaptr; ++t)
    if (kWireTypes[t] == wire) return t;
  return -1;
}
const char* type_name(int type) { return type >= 0 && type <= kDnsNaptr ? kTypeNames[type] : "?"; }

// The blank separates type and name, and on_response splits the key there again: an SRV record of
// a.example has the key "1 a.example". This relies on names without blanks, which the parser
// ensures for stored records.
str cache_key(const str& name, int type) { return str(type, 0) + " " + name; }

str html_escape(const str& s) {
  str out;
  for (int i = 0; i < s.length(); ++i) {
    char c = s[i];
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

uint16_t new_query_id() {
  uint16_t id = 0;
  random_fill(&id, sizeof(id));
  return id;
}

}  // namespace

struct dns_resolver::server {
  str host;
  int port;
};

// The pair of cb and first identifies a waiter for forget. A null cb marks one that is no longer
// to be called.
struct dns_resolver::waiter {
  str requester;
  callback cb;
  void* first;
  void* second;
};

struct dns_resolver::query {
  dns_resolver* owner;
  str name;  // lower case, full
  int type;
  uint16_t id = 0;
  // Position in servers_. It starts at the server that last gave a usable answer and wraps around,
  // so servers_tried, not this index, tells when the round is over.
  int server_index = 0;
  int servers_tried = 0;
  // Sends to the present server. Setting it to tries_per_server_ makes the next send move on to
  // another one.
  int tries = 0;
  int depth = 0;
  // Null until the first send, which keeps the initial id 0 from matching an answer.
  server* asked = nullptr;
  list<waiter> waiters;
  list<str> aliases;  // names that started a CNAME chain to this one
  timeout timer;
};

struct dns_resolver::entry {
  str name;
  int type;
  // An empty list is a cached empty answer, which is different from having no entry.
  list<str> records;
  int64_t expires_ms;
};

// The resolver's own sender: one UDP socket per address family.
class dns_resolver::udp_sender : public dns_sender {
 public:
  explicit udp_sender(dns_resolver* owner) : owner_(owner) {}
  ~udp_sender() override { close(); }

  bool send_query(const str& packet, const str& host, int port) override {
    TplAddress to(TplAddress::kIPv4);
    to.setTransport(TplAddress::kUdp);
    if (!to.setIp(host)) return false;
    to.setPort(port);
    TplSocket*& s = to.family() == AF_INET6 ? v6_ : v4_;
    // Opened at the first query to a server of this address family.
    if (s == nullptr) {
      s = new TplSocket(&on_data, nullptr);
      s->setUserValue(reinterpret_cast<intptr_t>(this));
    }
    return s->send(packet, &to) == 1;
  }

  // Deletion is deferred because a waiter's callback may close the sockets from within on_data,
  // while the socket is still delivering its packet.
  void close() override {
    for (TplSocket** s : {&v4_, &v6_}) {
      if (*s == nullptr) continue;
      (*s)->disconnect(true);
      (*s)->deleteLater();
      *s = nullptr;
    }
  }

 private:
  static void on_data(TplSocket* s, str* rx) {
    auto* self = reinterpret_cast<udp_sender*>(s->userValue());
    // The packet is copied and the receive buffer released before the answer is handled, since the
    // callbacks run from there may close this socket and delete the sender.
    const str packet = *rx;
    rx->release();
    self->owner_->on_response(packet, s->remoteAddress().ipText(), s->remoteAddress().port());
  }

  dns_resolver* owner_;
  TplSocket* v4_ = nullptr;
  TplSocket* v6_ = nullptr;
};

dns_resolver::dns_resolver() {
  ready_timer_.setName("dns ready");
  clear_timer_.setName("dns cache clear");
}

dns_resolver::~dns_resolver() {
  // Pending and ready waiters are dropped without being called back.
  close_sockets();
  for (query* q : pending_) delete q;
  for (waiter* w : ready_) delete w;
  for (auto it = cache_.begin(); it.valid(); ++it) delete it->value;
  for (server* s : servers_) delete s;
}

void dns_resolver::set_servers(const list<str>& servers) {
  for (server* s : servers_) delete s;
  servers_.clear();
  current_server_ = 0;
  for (const str& text : servers) {
    str t = text.trim();
    if (t.empty()) continue;
    str host = host_of_host_port(t);
    str port = port_of_host_port(t);
    // A missing port means 53.
    int p = port.empty() ? 53 : port.to_int(53);
    servers_.push_back(new server{host, p});
  }
}

void dns_resolver::set_sender() {
  if (own_sender_ == nullptr) own_sender_ = new udp_sender(this);
  sender_ = own_sender_;
}

void dns_resolver::set_sender(dns_sender* sender) { sender_ = sender; }

void dns_resolver::close_sockets() {
  // A sender installed from outside is let go without closing or deleting it. Pending queries
  // stay, and the next retry ends them unless a sender has been set by then.
  sender_ = nullptr;
  if (own_sender_ != nullptr) {
    own_sender_->close();
    delete own_sender_;
    own_sender_ = nullptr;
  }
}

void dns_resolver::set_retry(int timeout_ms, int tries_per_server) {
  retry_ms_ = timeout_ms > 0 ? timeout_ms : 2000;
  tries_per_server_ = tries_per_server > 0 ? tries_per_server : 1;
}

void dns_resolver::update_cache_clear_timer(unsigned secs) {
  if (secs == 0) {
    clear_timer_.stop();
    return;
  }
  secs = timeout_limit_secs(secs);
  // At the limit of 14 days the product is 1,209,600,000 ms, which still fits an int.
  timeout::start(clear_timer_, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000), &on_clear_timer, -1,
                 this, nullptr);
}

void dns_resolver::on_clear_timer(void* self, void*) { static_cast<dns_resolver*>(self)->clear_cache(); }

void dns_resolver::clear_cache() {
  for (auto it = cache_.begin(); it.valid(); ++it) delete it->value;
  cache_.clear();
  log_printf(LOG_INFO, LOG_MOD_PHN, "DNS: cache cleared\n");
}

// Gives the form used for cache keys and pending queries: with the domain "Example.org", " PBX "
// becomes "pbx.example.org". An empty name stays empty, and build_query then refuses it.
str dns_resolver::full_name(const str& name) const {
  str n = name.trim().to_lower();
  if (n.ends_with(".")) n = n.left(n.length() - 1);
  if (!n.empty() && n.find('.') < 0 && !domain_.empty()) n = n + "." + domain_.to_lower();
  return n;
}

// The cache owns the returned entry. The pointer ends with the next store under the same key, with
// clear_cache, or with a lookup that finds it expired, as that lookup removes it.
dns_resolver::entry* dns_resolver::find_entry(const str& name, int type) {
  const str key = cache_key(name, type);
  auto* node = cache_.find_element(key);
  if (node == nullptr) return nullptr;
  if (node->value->expires_ms <= clock_now_ms()) {
    delete node->value;
    cache_.erase_node(node);
    return nullptr;
  }
  return node->value;
}

void dns_resolver::store(const str& name, int type, const list<str>& records, uint32_t ttl_s) {
  // With a ttl of 0 the entry would already count as expired when on_response or a callback looks
  // it up, so it lives for at least one second.
  if (ttl_s < 1) ttl_s = 1;
  if (ttl_s > kMaxTimerSecs) ttl_s = kMaxTimerSecs;
  const str key = cache_key(name, type);
  entry** old = cache_.find(key);
  if (old != nullptr) delete *old;
  cache_.insert(key, new entry{name, type, records, clock_now_ms() + static_cast<int64_t>(ttl_s) * 1000});
}

bool dns_resolver::lookup_cache(const str& name, int type, str& out) {
  out = str();
  entry* e = find_entry(full_name(name), type);
  if (e == nullptr) return false;
  for (const str& r : e->records) {
    out += r;
    out += "\r\n";
  }
  return true;
}

void dns_resolver::resolve_cname_chain(str& name) {
  const str start = full_name(name);
  str cur = start;
  for (int i = 0; i < kMaxChainSteps; ++i) {
    entry* e = find_entry(cur, kDnsCname);
    if (e == nullptr || e->records.empty()) break;
    str next = e->records.front().field(0, ' ');
    // Stops at a record that points to itself or back to the start. A circle further on, such as a
    // to b to c to b, is ended by the step limit.
    if (next.empty() || next == cur || next == start) break;
    cur = next;
  }
  // A name without a cached CNAME keeps the caller's spelling, neither lower-cased nor extended by
  // the domain.
  if (cur != start) name = cur;
}

bool dns_resolver::needs_resolution(const str& text) {
  if (text.empty()) return true;
  if (ipv6_network_mode() && text.count_char(':') > 1) return false;
  // A dotted quad: four decimal fields of 0 to 255.
  list<str> parts = text.tokenize(".");
  // The dots are counted as well as the parts, so a stray dot at either end or a doubled one does
  // not pass as an address.
  if (parts.count() != 4 || text.count_char('.') != 3) return true;
  for (const str& p : parts) {
    if (p.empty() || p.length() > 3) return true;
    for (int i = 0; i < p.length(); ++i)
      if (p[i] < '0' || p[i] > '9') return true;
    if (p.to_int() > 255) return true;
  }
  return false;
}

dns_resolver::query* dns_resolver::find_pending(const str& name, int type) {
  for (query* q : pending_)
    if (q->type == type && q->name == name) return q;
  return nullptr;
}

dns_resolver::query* dns_resolver::find_pending(uint16_t id) {
  for (query* q : pending_)
    if (q->id == id && q->asked != nullptr) return q;
  return nullptr;
}

void dns_resolver::request_dns(const str& requester, const str& name, int type, callback cb, void* first,
                               void* second) {
  const str full = full_name(name);
  if (find_entry(full, type) != nullptr) {
    // The callback waits for the loop even on a cache hit, so a requester is never called from
    // inside its own request_dns. One timer run serves the waiters gathered until then.
    ready_.push_back(new waiter{requester, cb, first, second});
    if (!ready_timer_.armed()) timeout::start(ready_timer_, __FILE__, __LINE__, __func__, 0, &on_ready, 0, this, nullptr);
    return;
  }
  query* q = find_pending(full, type);
  if (q != nullptr) {
    log_printf(LOG_DEBUG1, LOG_MOD_PHN, "DNS: %s joins pending %s query for %s\n", requester.c_str(), type_name(type),
               full.c_str());
    q->waiters.push_back(waiter{requester, cb, first, second});
    return;
  }
  q = new query();
  q->owner = this;
  q->name = full;
  q->type = type;
  q->server_index = current_server_;
  q->waiters.push_back(waiter{requester, cb, first, second});
  pending_.push_back(q);
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "DNS: %s asks %s for %s\n", requester.c_str(), type_name(type), full.c_str());
  // Tells finish that a query ending during this send must hand its waiters to the ready timer.
  in_request_ = true;
  send(q);
  in_request_ = false;
}

void dns_resolver::forget(callback cb, void* first) {
  auto matches = [&](const waiter& w) { return w.cb == cb && w.first == first; };
  // Waiters are blanked rather than removed because forget may be called by a callback while one
  // of these lists is being walked.
  for (waiter* w : ready_)
    if (matches(*w)) w->cb = nullptr;
  if (ready_batch_ != nullptr)
    for (waiter* w : *ready_batch_)
      if (matches(*w)) w->cb = nullptr;
  if (finish_batch_ != nullptr)
    for (waiter& w : *finish_batch_)
      if (matches(w)) w.cb = nullptr;
  for (query* q : pending_)
    for (waiter& w : q->waiters)
      if (matches(w)) w.cb = nullptr;
}

void dns_resolver::on_ready(void* self, void*) {
  auto* r = static_cast<dns_resolver*>(self);
  list<waiter*> batch;
  // Moving the waiters out first means that requests made by the callbacks join ready_ for a later
  // run and do not lengthen the list being walked.
  batch.splice(batch.end(), r->ready_);
  list<waiter*>* outer = r->ready_batch_;
  r->ready_batch_ = &batch;
  for (waiter* w : batch)
    if (w->cb != nullptr) w->cb(w->first, w->second);
  r->ready_batch_ = outer;
  // Deleted after the last callback, since forget may still reach them through ready_batch_.
  for (waiter* w : batch) delete w;
}

// Sends (or resends) the query to its current server; moves on to the next
// server after the tries for one are used up, and ends the query when every
// server has had its turn.
void dns_resolver::send(query* q) {
  for (;;) {
    // With servers A and B, two tries and 2000 ms, the sends go to A, A, B, B. The fifth call
    // raises servers_tried to 2 and ends the query after about 8 seconds.
    if (q->tries >= tries_per_server_) {
      q->tries = 0;
      ++q->servers_tried;
      q->server_index = servers_.empty() ? 0 : (q->server_index + 1) % servers_.count();
    }
    if (servers_.empty() || sender_ == nullptr || q->servers_tried >= servers_.count()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "DNS: no answer for %s %s\n", type_name(q->type), q->name.c_str());
      finish(q, true);
      return;
    }
    q->asked = *servers_.at(q->server_index);
    // Each send takes a fresh id, so a late answer to an earlier send no longer finds the query.
    q->id = new_query_id();
    ++q->tries;
    str packet = dns::build_query(q->id, q->name, wire_of(q->type));
    if (packet.empty()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "DNS: invalid name %s\n", q->name.c_str());
      finish(q, true);
      return;
    }
    ++queries_sent_;
    if (sender_->send_query(packet, q->asked->host, q->asked->port)) break;
    q->tries = tries_per_server_;  // could not leave: next server now
  }
  timeout::start(q->timer, __FILE__, __LINE__, __func__, retry_ms_, &on_retry, 0, this, q);
}

void dns_resolver::on_retry(void* self, void* qp) {
  auto* r = static_cast<dns_resolver*>(self);
  auto* q = static_cast<query*>(qp);
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "DNS: no answer from %s:%d for %s\n", q->asked->host.c_str(), q->asked->port,
             q->name.c_str());
  r->send(q);
}

void dns_resolver::finish(query* q, bool store_empty) {
  auto it = pending_.find(q);
  // Removed and deleted before the callbacks run, so a callback that asks for the same name again
  // starts a new query instead of joining this one.
  if (it.valid()) pending_.erase(it);
  q->timer.stop();
  // Without keep_empty_ nothing is stored, and the callbacks find no entry for the name.
  if (store_empty && keep_empty_) {
    store(q->name, q->type, list<str>(), kEmptyAnswerSecs);
    for (const str& alias : q->aliases) store(alias, q->type, list<str>(), kEmptyAnswerSecs);
  }
  // Copied because the waiters must outlive the query. finish_batch_ points to this copy so that
  // forget can reach it during the callbacks.
  list<waiter> waiters = q->waiters;
  delete q;
  if (in_request_) {
    // Ended before request_dns returned (no server, no sender, bad name):
    // the callbacks still run from the loop.
    for (const waiter& w : waiters) ready_.push_back(new waiter(w));
    if (!ready_timer_.armed()) timeout::start(ready_timer_, __FILE__, __LINE__, __func__, 0, &on_ready, 0, this, nullptr);
    return;
  }
  list<waiter>* outer = finish_batch_;
  finish_batch_ = &waiters;
  for (const waiter& w : waiters)
    if (w.cb != nullptr) w.cb(w.first, w.second);
  finish_batch_ = outer;
}

void dns_resolver::on_response(const str& packet, const str& host, int port) {
  dns::answer a;
  // A dropped packet does not end the query: its timer runs on and resends.
  if (!dns::parse_answer(packet, a)) {
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "DNS: malformed answer from %s:%d dropped\n", host.c_str(), port);
    return;
  }
  query* q = find_pending(a.id);
  const str from = ip_from_text(host);
  // Binary addresses hold NUL bytes: compare them exactly.
  if (q == nullptr || port != q->asked->port || from.empty() || !from.equals(ip_from_text(q->asked->host), true) ||
      a.question != q->name || a.qtype != wire_of(q->type)) {
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "DNS: unexpected answer from %s:%d dropped\n", host.c_str(), port);
    return;
  }
  // Code 3 says that the name does not exist. That is a definite answer, so it is not put to
  // another server.
  if (a.rcode != 0 && a.rcode != 3) {
    // Server failure or refusal: the next server.
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "DNS: %s:%d answered rcode %d for %s\n", host.c_str(), port, a.rcode,
               q->name.c_str());
    q->tries = tries_per_server_;
    send(q);
    return;
  }
  // New queries start at the server that has just answered.
  current_server_ = q->server_index;

  // Group the records by owner and type; each group is one cache entry.
  smap<str, list<str>> groups;
  smap<str, uint32_t> ttls;
  for (const dns::record& rec : a.records) {
    int type = type_of_wire(rec.type);
    str key = cache_key(rec.name, type);
    groups[key].push_back(rec.text);
    uint32_t* ttl = ttls.find(key);
    // The group expires with its shortest-lived record: ttls of 300 and 60 give 60.
    if (ttl == nullptr || rec.ttl < *ttl) ttls.insert(key, rec.ttl);
  }
  for (auto it = groups.begin(); it.valid(); ++it) {
    str key = it->key;
    int type = key.field(0, ' ').to_int();
    str name = key.field(1, ' ');
    store(name, type, it->value, *ttls.find(key));
  }

  // The answer for the question, through any CNAME chain in it.
  str final_name = q->name;
  if (q->type != kDnsCname) resolve_cname_chain(final_name);
  entry* e = find_entry(final_name, q->type);
  if (e == nullptr && final_name != q->name && q->depth < kMaxCnameDepth) {
    // Only the alias came back: ask for the chain's end, the waiters follow.
    q->timer.stop();
    auto it = pending_.find(q);
    if (it.valid()) pending_.erase(it);
    // An equal query may already be under way for the chain's end. The waiters then join it
    // instead of causing a second one.
    query* next = find_pending(final_name, q->type);
    if (next == nullptr) {
      next = new query();
      next->owner = this;
      next->name = final_name;
      next->type = q->type;
      next->server_index = current_server_;
      next->depth = q->depth + 1;
      pending_.push_back(next);
      next->waiters = q->waiters;
      next->aliases = q->aliases;
      // The name asked for is remembered as an alias, so the final result is stored under it too
      // and its waiters find it by the name they used.
      next->aliases.push_back(q->name);
      delete q;
      send(next);
    } else {
      for (const waiter& w : q->waiters) next->waiters.push_back(w);
      for (const str& alias : q->aliases) next->aliases.push_back(alias);
      next->aliases.push_back(q->name);
      delete q;
    }
    return;
  }
  if (e != nullptr) {
    // Rounded up so that a remainder is not lost: 1500 ms left gives 2 seconds.
    const uint32_t ttl = static_cast<uint32_t>((e->expires_ms - clock_now_ms() + 999) / 1000);
    // Copied because store deletes the entry it replaces, which may be this one if an alias has
    // the same name.
    const list<str> records = e->records;
    if (final_name != q->name) store(q->name, q->type, records, ttl);
    for (const str& alias : q->aliases) store(alias, q->type, records, ttl);
    finish(q, false);
    return;
  }
  finish(q, true);  // no records of the type: an empty answer
}

list<str> dns_resolver::order_srv_records(const str& answer) {
  struct srv {
    int priority;
    int weight;
    str line;
  };
  list<srv> all;
  for (const str& line : answer.tokenize("\r\n", " \t", true)) {
    all.push_back(srv{line.field(0, ' ').to_int(), line.field(1, ' ').to_int(), line});
  }
  list<str> out;
  while (!all.empty()) {
    int prio = all.front().priority;
    for (const srv& s : all)
      if (s.priority < prio) prio = s.priority;
    // RFC 2782: zero-weight records first, then pick by running sums.
    list<srv> group;
    for (auto it = all.begin(); it.valid();) {
      if (it->priority != prio) {
        ++it;
        continue;
      }
      // Zero weights go first because they add nothing to the running sum: there they win when
      // pick is 0, further back they would never be reached first.
      if (it->weight == 0) group.push_front(*it);
      else group.push_back(*it);
      it = all.erase(it);
    }
    while (!group.empty()) {
      int sum = 0;
      for (const srv& s : group) sum += s.weight < 0 ? 0 : s.weight;
      // With weights 0, 10 and 30 the sum is 40: a pick of 0 takes the first, 1 to 10 the second
      // and 11 to 40 the third. The chosen record leaves the group and the sum is formed anew.
      int pick = random_int(0, sum);
      if (pick > sum) pick = sum;
      int running = 0;
      auto it = group.begin();
      for (; it.valid(); ++it) {
        running += it->weight < 0 ? 0 : it->weight;
        if (running >= pick) break;
      }
      if (!it.valid()) it = group.begin();
      out.push_back(it->line);
      group.erase(it);
    }
  }
  return out;
}

list<str> dns_resolver::order_naptr_records(const str& answer) {
  list<str> out;
  for (const str& line : answer.tokenize("\r\n", " \t", true)) {
    const int order = line.field(0, ' ').to_int();
    const int pref = line.field(1, ' ').to_int();
    // Insert after every line that sorts before or equal (stable).
    auto pos = out.begin();
    for (; pos.valid(); ++pos) {
      int o = pos->field(0, ' ').to_int();
      int p = pos->field(1, ' ').to_int();
      // Breaks at the first line that sorts strictly later, so equal lines keep their order. Lines
      // starting 10 20, 10 10 and 5 50 come out as 5 50, 10 10, 10 20.
      if (o > order || (o == order && p > pref)) break;
    }
    out.insert(pos, line);
  }
  return out;
}

str dns_resolver::status_html() {
  str out;
  const int64_t now = clock_now_ms();
  for (auto it = cache_.begin(); it.valid(); ++it) {
    entry* e = it->value;
    // Expired entries are left out but not removed, as the cache is being walked.
    if (e->expires_ms <= now) continue;
    str records;
    for (const str& r : e->records) {
      if (!records.empty()) records += "<br>";
      // Record text comes from the network and may hold characters such as <. Each record is
      // escaped before joining, so the <br> separators stay markup.
      records += html_escape(r);
    }
    out += str::format("<tr><td>%s</td><td>%S</td><td>%s</td><td>%ld</td></tr>\r\n", html_escape(e->name),
                       type_name(e->type), records, static_cast<long>((e->expires_ms - now) / 1000));
  }
  return out;
}
