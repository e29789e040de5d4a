#include "webserver/web_slots.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/eventloop/tplsocket.h"
#include "core/clock.h"
#include "core/log.h"

namespace web_slots {
namespace {

// What a connection's deadline waits for.
enum class phase { none, handshake, header, body, slot };

const char* phase_name(phase p) {
  switch (p) {
    case phase::handshake: return "TLS handshake";
    case phase::header: return "request header";
    case phase::body: return "request body";
    case phase::slot: return "wait for a free slot";
    default: return "nothing";
  }
}

struct slot {
  str source;
  int64_t deadline_ms = 0;  // 0: nothing is due
  phase waiting = phase::none;
  uint64_t order = 0;  // of arrival, for a waiting connection
  int requests = 0;    // served on the connection
  // Since when the peer owes bytes (its accept, or its request's first
  // byte; 0 once a request was served and none is pending), and how many
  // of the request have come; the body's start and the bytes before it.
  int64_t owes_since_ms = 0;
  int bytes = 0;
  int64_t body_start_ms = 0;
  int body_base = 0;
  bool taken_over = false;  // a waiting peer has its slot: no longer counted
};

// How far the bytes of a slot lag behind the least rate, in ms.
int64_t lag_ms(const slot& s, int64_t now) {
  if (s.owes_since_ms == 0) return 0;
  return now - s.owes_since_ms - static_cast<int64_t>(s.bytes) * 1000 / kMinBodyBytesPerSec;
}

uint64_t arrivals = 0;
int waiting_connections = 0;

// What one source address holds: its admitted connections and those that
// wait for a slot.
struct source_count {
  str source;
  int held = 0;
  int waiting = 0;
};

std::vector<source_count>& sources() {
  static std::vector<source_count> all;
  return all;
}

source_count& count_for(const str& source) {
  for (source_count& c : sources())
    if (c.source.equals(source, true)) return c;
  sources().push_back(source_count{source, 0, 0});
  return sources().back();
}

int held_by(const str& source) {
  for (const source_count& c : sources())
    if (c.source.equals(source, true)) return c.held;
  return 0;
}

void forget_if_unused(const str& source) {
  auto& all = sources();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->source.equals(source, true)) {
      if (it->held == 0 && it->waiting == 0) all.erase(it);
      return;
    }
}

// Admitted connections of all sources (a slot taken over is no longer
// counted: its peer is on its way out).
int active_connections = 0;

// Whether a source holding `held` slots takes one more while `active`
// slots are taken.
bool source_may_take(int held, int active) {
  if (active >= kMaxConnections) return false;
  if (held < kSharePerSource) return true;
  return held < kMaxPerSource && kMaxConnections - (active + 1) >= kKeptFree;
}

// Whether a connection of `source` takes a slot once `freed` (null: none)
// has given its own up.
bool may_take(const str& source, const slot* freed) {
  const int active = active_connections - (freed != nullptr ? 1 : 0);
  const int held = held_by(source) - (freed != nullptr && freed->source.equals(source, true) ? 1 : 0);
  return source_may_take(held, active);
}

void start_slot(TplSocket* connection, slot& s) {
  s.waiting = phase::none;
  s.deadline_ms = 0;
  s.owes_since_ms = clock_now_ms();
  s.bytes = 0;
  ++count_for(s.source).held;
  ++active_connections;
  if (connection->isTls()) {
    s.deadline_ms = clock_now_ms() + kHandshakeMs;
    s.waiting = phase::handshake;
  }
}

std::unordered_map<TplSocket*, slot>& slots() {
  static std::unordered_map<TplSocket*, slot> all;
  return all;
}

}  // namespace

bool any() { return !slots().empty(); }

std::vector<TplSocket*> connections() {
  std::vector<TplSocket*> all;
  for (auto& [connection, s] : slots()) all.push_back(connection);
  return all;
}

void sweep() {
  const int64_t now = clock_now_ms();
  // The disconnect event releases a slot: the overdue ones are gathered
  // first.
  std::vector<TplSocket*> overdue;
  for (auto& [connection, s] : slots())
    if (s.deadline_ms != 0 && now >= s.deadline_ms && !connection->deletePending()) overdue.push_back(connection);
  for (TplSocket* connection : overdue) {
    auto it = slots().find(connection);
    if (it == slots().end()) continue;
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "WEB: %d from %s closed: %s not complete in time\n", connection->id(),
               it->second.source.c_str(), phase_name(it->second.waiting));
    it->second.deadline_ms = 0;
    connection->disconnect(true);
  }
}

int count_of_source(const TplSocket* connection) { return held_by(source_of(connection)); }

int waiting_count() { return waiting_connections; }

str source_of(const TplSocket* connection) {
  auto it = slots().find(const_cast<TplSocket*>(connection));
  return it != slots().end() ? it->second.source : connection->remoteAddress().ipText();
}

bool slot_wanted(const TplSocket* connection) {
  if (waiting_connections == 0) return false;
  auto it = slots().find(const_cast<TplSocket*>(connection));
  if (it == slots().end() || it->second.waiting == phase::slot || it->second.taken_over) return false;
  const slot& mine = it->second;
  for (const source_count& c : sources())
    if (c.waiting > 0 && may_take(c.source, &mine)) return true;
  return false;
}

bool could_take(const TplSocket* waiting, const TplSocket* holder) {
  auto w = slots().find(const_cast<TplSocket*>(waiting));
  auto h = slots().find(const_cast<TplSocket*>(holder));
  if (w == slots().end() || h == slots().end() || w->second.waiting != phase::slot ||
      h->second.waiting == phase::slot || h->second.taken_over)
    return false;
  return may_take(w->second.source, &h->second);
}

bool request_yields(TplSocket* connection) {
  auto it = slots().find(connection);
  if (it == slots().end()) return false;
  ++it->second.requests;
  return waiting_connections > 0 && it->second.requests >= kYieldRequests && slot_wanted(connection);
}

admission admit(TplSocket* connection) {
  slot s;
  s.source = connection->remoteAddress().ipText();
  if (!may_take(s.source, nullptr)) {
    if (waiting_connections >= kMaxWaiting) return admission::refused;
    s.waiting = phase::slot;
    s.deadline_ms = clock_now_ms() + kWaitMs;
    s.order = ++arrivals;
    ++waiting_connections;
    ++count_for(s.source).waiting;
    slots()[connection] = s;
    return admission::waiting;
  }
  start_slot(connection, s);
  slots()[connection] = s;
  return admission::admitted;
}

void after_data(TplSocket* connection, int pending, bool headers_done) {
  auto it = slots().find(connection);
  if (it == slots().end()) return;
  slot& s = it->second;
  if (s.waiting == phase::slot) return;
  if (s.waiting == phase::handshake) s.waiting = phase::none;
  if (pending == 0) {
    s.deadline_ms = 0;
    s.waiting = phase::none;
    s.owes_since_ms = 0;
    s.bytes = 0;
    return;
  }
  const int64_t now = clock_now_ms();
  // A handshake just done, or the first byte of a request: the request's
  // time starts; the blank line gives the body its own.
  if (s.waiting == phase::none || s.waiting == phase::handshake) {
    s.deadline_ms = now + kHeaderMs;
    s.waiting = phase::header;
    if (s.owes_since_ms == 0) s.owes_since_ms = now;
  }
  s.bytes = pending;
  if (headers_done && s.waiting == phase::header) {
    s.waiting = phase::body;
    s.body_start_ms = now;
    s.body_base = pending;
  }
  if (s.waiting == phase::body) {
    // The grace time, and a second for each kMinBodyBytesPerSec bytes.
    const int64_t earned = static_cast<int64_t>(pending - s.body_base) * 1000 / kMinBodyBytesPerSec;
    s.deadline_ms = s.body_start_ms + std::min<int64_t>(kBodyMs, kBodyGraceMs + earned);
  }
}

namespace {

// The admitted connection that trickles most, null when none does.
TplSocket* worst_trickler() {
  const int64_t now = clock_now_ms();
  TplSocket* worst = nullptr;
  int64_t worst_lag = kTrickleLagMs - 1;
  for (auto& [c, s] : slots()) {
    if (s.waiting == phase::slot || s.taken_over || c->deletePending()) continue;
    const int64_t lag = lag_ms(s, now);
    if (lag > worst_lag) {
      worst = c;
      worst_lag = lag;
    }
  }
  return worst;
}

}  // namespace

TplSocket* next_waiting(TplSocket** slow) {
  *slow = nullptr;
  if (waiting_connections == 0) return nullptr;
  TplSocket* trickler = nullptr;
  const slot* freed = nullptr;
  if (active_connections >= kMaxConnections) {
    trickler = worst_trickler();
    if (trickler == nullptr) return nullptr;
    freed = &slots()[trickler];
  }
  // The longest waiting connection whose source may take the slot.
  TplSocket* next = nullptr;
  uint64_t first = 0;
  for (auto& [c, s] : slots())
    if (s.waiting == phase::slot && !c->deletePending() && (next == nullptr || s.order < first) &&
        may_take(s.source, freed)) {
      next = c;
      first = s.order;
    }
  if (next == nullptr) return nullptr;
  if (trickler != nullptr) {
    slot& t = slots()[trickler];
    t.taken_over = true;
    --count_for(t.source).held;
    --active_connections;
    *slow = trickler;
  }
  slot& s = slots()[next];
  --waiting_connections;
  --count_for(s.source).waiting;
  start_slot(next, s);
  return next;
}

void release(TplSocket* connection) {
  auto it = slots().find(connection);
  if (it == slots().end()) return;
  const slot s = it->second;
  slots().erase(it);
  source_count& c = count_for(s.source);
  if (s.waiting == phase::slot) {
    --waiting_connections;
    --c.waiting;
  } else if (!s.taken_over) {
    --c.held;
    --active_connections;
  }
  forget_if_unused(s.source);
}

}  // namespace web_slots
