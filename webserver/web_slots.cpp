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
enum class phase { none, handshake, header, body };

const char* phase_name(phase p) {
  switch (p) {
    case phase::handshake: return "TLS handshake";
    case phase::header: return "request header";
    case phase::body: return "request body";
    default: return "nothing";
  }
}

struct slot {
  str source;
  int64_t deadline_ms = 0;  // 0: nothing is due
  phase waiting = phase::none;
};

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
    if (s.source.equals(source, true) && !c->deletePending()) ++n;
  return n;
}

bool admit(TplSocket* connection) {
  if (count_of_source(connection) >= kMaxPerSource) return false;
  slot s;
  s.source = connection->remoteAddress().ipText();
  if (connection->isTls()) {
    s.deadline_ms = clock_now_ms() + kHandshakeMs;
    s.waiting = phase::handshake;
  }
  slots()[connection] = s;
  keep_sweeping();
  return true;
}

void after_data(TplSocket* connection, int pending, bool headers_done) {
  auto it = slots().find(connection);
  if (it == slots().end()) return;
  slot& s = it->second;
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

void release(TplSocket* connection) {
  slots().erase(connection);
  if (slots().empty()) sweep_timer.stop();
}

}  // namespace web_slots
