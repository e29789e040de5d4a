#include "webserver/web_slots.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/eventloop/timer.h"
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
};

uint64_t arrivals = 0;
int waiting_connections = 0;

void start_slot(TplSocket* connection, slot& s) {
  s.waiting = phase::none;
  s.deadline_ms = 0;
  if (connection->isTls()) {
    s.deadline_ms = clock_now_ms() + kHandshakeMs;
    s.waiting = phase::handshake;
  }
}

std::unordered_map<TplSocket*, slot>& slots() {
  static std::unordered_map<TplSocket*, slot> all;
  return all;
}

timeout sweep_timer;
constexpr int kSweepMs = 1000;

void sweep(void*, void*);

void keep_sweeping() {
  if (!slots().empty() && !sweep_timer.armed())
    TIMEOUT_START(sweep_timer, kSweepMs, sweep, 0, nullptr, nullptr);
}

void sweep(void*, void*) {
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
  keep_sweeping();
}

}  // namespace

int count_of_source(const TplSocket* connection) {
  const str source = connection->remoteAddress().ipText();
  int n = 0;
  for (const auto& [c, s] : slots())
    if (s.waiting != phase::slot && s.source.equals(source, true) && !c->deletePending()) ++n;
  return n;
}

int waiting_count() { return waiting_connections; }

namespace {

int active_count() {
  int n = 0;
  for (const auto& [c, s] : slots())
    if (s.waiting != phase::slot && !c->deletePending()) ++n;
  return n;
}

// Whether a source holding `held` slots takes one more now.
bool source_may_take(int held) {
  if (held < kSharePerSource) return true;
  return held < kMaxPerSource && kMaxConnections - (active_count() + 1) >= kKeptFree;
}

}  // namespace

str source_of(const TplSocket* connection) {
  auto it = slots().find(const_cast<TplSocket*>(connection));
  return it != slots().end() ? it->second.source : connection->remoteAddress().ipText();
}

namespace {

bool waits_for(const str& source) {
  for (const auto& [c, s] : slots())
    if (s.waiting == phase::slot && s.source.equals(source, true) && !c->deletePending()) return true;
  return false;
}

}  // namespace

bool source_waits(const TplSocket* connection) {
  if (waiting_connections == 0) return false;
  auto it = slots().find(const_cast<TplSocket*>(connection));
  return it != slots().end() && waits_for(it->second.source);
}

bool request_yields(TplSocket* connection) {
  auto it = slots().find(connection);
  if (it == slots().end()) return false;
  ++it->second.requests;
  return waiting_connections > 0 && it->second.requests >= kYieldRequests && waits_for(it->second.source);
}

admission admit(TplSocket* connection) {
  slot s;
  s.source = connection->remoteAddress().ipText();
  if (!source_may_take(count_of_source(connection))) {
    if (waiting_connections >= kMaxWaiting) return admission::refused;
    s.waiting = phase::slot;
    s.deadline_ms = clock_now_ms() + kWaitMs;
    s.order = ++arrivals;
    ++waiting_connections;
    slots()[connection] = s;
    keep_sweeping();
    return admission::waiting;
  }
  start_slot(connection, s);
  slots()[connection] = s;
  keep_sweeping();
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
    return;
  }
  const int64_t now = clock_now_ms();
  // A handshake just done, or the first byte of a request: the request's
  // time starts; the blank line gives the body its own.
  if (s.waiting == phase::none || s.waiting == phase::handshake) {
    s.deadline_ms = now + kHeaderMs;
    s.waiting = phase::header;
  }
  if (headers_done && s.waiting == phase::header) {
    s.deadline_ms = now + kBodyMs;
    s.waiting = phase::body;
  }
}

TplSocket* release(TplSocket* connection) {
  auto it = slots().find(connection);
  if (it == slots().end()) return nullptr;
  const bool was_waiting = it->second.waiting == phase::slot;
  const str source = it->second.source;
  slots().erase(it);
  if (was_waiting) --waiting_connections;
  TplSocket* next = nullptr;
  if (!was_waiting && waiting_connections > 0) {
    // The longest waiting connection of the source takes the slot.
    uint64_t first = 0;
    for (auto& [c, s] : slots())
      if (s.waiting == phase::slot && s.source.equals(source, true) && !c->deletePending() &&
          (next == nullptr || s.order < first)) {
        next = c;
        first = s.order;
      }
    if (next != nullptr) {
      --waiting_connections;
      start_slot(next, slots()[next]);
    }
  }
  if (slots().empty()) sweep_timer.stop();
  return next;
}

}  // namespace web_slots
