// The event loop beside plain poll() doing the same work: 10,000 timers
// armed and fired, and a ping-pong over a loopback TCP pair. Each pair is
// named <case>/loop and <case>/poll; after the runs the loop/poll ratio of
// every pair is printed (below 1: the loop is faster).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <queue>
#include <string>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "bench/support/ratio.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

constexpr int kTimers = 10000;
constexpr int kRoundTrips = 2000;
constexpr int kMessage = 64;

// --- timers --------------------------------------------------------------------

int fired = 0;
void on_timer(void*, void*) { ++fired; }

// Delays spread over 0 to 9 ms, so the passes both fire and wait.
void timers_loop(benchmark::State& st) {
  // Sized once outside the timed loop, so the timer objects keep their addresses while armed and
  // are reused by each iteration.
  std::vector<timeout> timers(kTimers);
  for (auto _ : st) {
    fired = 0;
    // i % 10 arms 1000 timers for each delay from 0 to 9 ms.
    for (int i = 0; i < kTimers; ++i) TIMEOUT_START(timers[i], i % 10, &on_timer, 0, nullptr, nullptr);
    // A pass polls after its timers: once the last are due, do not wait.
    while (fired < kTimers) EventLoop::pass(timeout::msToNext() == 0 ? 0 : -1);
  }
}

void timers_poll(benchmark::State& st) {
  struct item {
    int64_t due;
    int seq;
    // Used through std::greater to put the earliest due time on top; seq keeps items with equal
    // due times in the order they were pushed.
    bool operator>(const item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  for (auto _ : st) {
    fired = 0;
    std::priority_queue<item, std::vector<item>, std::greater<item>> queue;
    // One clock reading serves all items, so the time spent pushing does not shift the later ones.
    const int64_t start = clock_now_ms();
    for (int i = 0; i < kTimers; ++i) queue.push({start + i % 10, i});
    while (!queue.empty()) {
      const int64_t now = clock_now_ms();
      while (!queue.empty() && queue.top().due <= now) {
        queue.pop();
        on_timer(nullptr, nullptr);
      }
      // Needed before the poll below, because top() on an empty queue is undefined.
      if (queue.empty()) break;
      // The inner loop stopped at an item due after now, so the timeout is at least 1 ms and never
      // negative, which would make poll wait forever.
      poll(nullptr, 0, static_cast<int>(queue.top().due - now));
    }
  }
}

// --- ping-pong -----------------------------------------------------------------

struct pingpong {
  TplSocket* listener = nullptr;
  TplSocket* client = nullptr;
  TplSocket* server = nullptr;
  int trips = 0;
};
// Global because the socket callbacks receive only the socket and have no other way to reach the
// run's state.
pingpong pp;

void on_data(TplSocket* s, str* rx) {
  // TCP keeps no message borders, so one call may bring several messages or a part of one. With
  // 150 bytes, two messages are handled and 22 bytes stay in rx for the next call.
  while (rx->length() >= kMessage) {
    str msg = rx->left(kMessage);
    rx->cut(kMessage);
    if (s == pp.server) {
      s->send(msg);  // echo
    } else {
      ++pp.trips;
      // The last echo is not answered, so nothing is in flight when an iteration ends and the next
      // one starts at zero.
      if (pp.trips < kRoundTrips) s->send(msg);
    }
  }
}

int on_event(TplSocket* s, const TplAddress* peer) {
  if (s->state() == kTplWaiting && peer != nullptr) return 1;
  // The accepted socket becomes known only here; pingpong_loop runs passes until this is set and
  // the client is connected.
  if (s->state() == kTplAccepted) pp.server = s;
  return 1;
}

void pingpong_loop(benchmark::State& st) {
  TplAddress local(TplAddress::kIPv4);
  local.setTransport(TplAddress::kTcp);
  local.setLoopback();
  pp.listener = new TplSocket(&on_data, &on_event);
  pp.listener->listen(local);
  pp.client = new TplSocket(&on_data, &on_event);
  // Read back after listen, since no port was chosen above.
  TplAddress to = pp.listener->localAddress();
  pp.client->connect(to);
  while (pp.server == nullptr || pp.client->state() != kTplConnected) EventLoop::pass(10);
  const str msg('p', kMessage);
  for (auto _ : st) {
    pp.trips = 0;
    pp.client->send(msg);
    while (pp.trips < kRoundTrips) EventLoop::pass(-1);
  }
  delete pp.client;
  delete pp.server;
  delete pp.listener;
  // The benchmark library may call this function several times. A stale server pointer would end
  // the connection wait of the next call too early.
  pp = pingpong();
}

void pingpong_poll(benchmark::State& st) {
  int lfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  listen(lfd, 10);
  socklen_t len = sizeof(a);
  // bind was given port 0, so the kernel picked one, and the client needs it for connect.
  getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  int cfd = socket(AF_INET, SOCK_STREAM, 0);
  // The kernel completes the handshake through the listen backlog, so this blocking connect
  // returns before accept is called on the same thread.
  connect(cfd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  int sfd = accept(lfd, nullptr, nullptr);
  // Switched only now, so that connect and accept above could simply block.
  for (int fd : {cfd, sfd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char msg[kMessage] = {'p'};
  char buf[65536];
  std::string rx_client, rx_server;
  for (auto _ : st) {
    int trips = 0;
    send(cfd, msg, sizeof(msg), MSG_NOSIGNAL);
    while (trips < kRoundTrips) {
      pollfd fds[2] = {{cfd, POLLIN, 0}, {sfd, POLLIN, 0}};
      poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        ssize_t n = recv(sfd, buf, sizeof(buf), 0);
        if (n > 0) rx_server.append(buf, static_cast<size_t>(n));
        // Like on_data, this collects bytes and handles whole messages, so both sides do the same
        // framing work.
        while (rx_server.size() >= kMessage) {
          send(sfd, rx_server.data(), kMessage, MSG_NOSIGNAL);
          rx_server.erase(0, kMessage);
        }
      }
      if (fds[0].revents & POLLIN) {
        ssize_t n = recv(cfd, buf, sizeof(buf), 0);
        if (n > 0) rx_client.append(buf, static_cast<size_t>(n));
        while (rx_client.size() >= kMessage) {
          rx_client.erase(0, kMessage);
          // Counts first, so trip 2000 sends nothing and the connection is idle between
          // iterations.
          if (++trips < kRoundTrips) send(cfd, msg, sizeof(msg), MSG_NOSIGNAL);
        }
      }
    }
  }
  close(cfd);
  close(sfd);
  close(lfd);
}

struct bench_pair {
  const char* name;
  void (*with_loop)(benchmark::State&);
  void (*with_poll)(benchmark::State&);
};

const bench_pair kPairs[] = {
    {"timers 10000", timers_loop, timers_poll},
    {"tcp ping-pong 2000", pingpong_loop, pingpong_poll},
};

}  // namespace

int main(int argc, char** argv) {
  // Keeps log lines from mixing with the results.
  log_set_stderr(false);
  for (const bench_pair& p : kPairs) {
    // Wall time decides how many iterations run. The timer cases mostly sleep, so reaching the
    // minimum time in CPU time would take far longer.
    benchmark::RegisterBenchmark((std::string(p.name) + "/loop").c_str(), p.with_loop)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(p.name) + "/poll").c_str(), p.with_poll)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // CPU time: the timer runs spend most of their wall time waiting for the delays.
  bench::ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %12s %12s %10s\n", "case", "loop cpu ms", "poll cpu ms", "loop/poll");
  for (const bench_pair& p : kPairs) {
    double a, b;
    // A pair for which times_of returns false gets no row, and the unset a and b stay unread.
    if (!reporter.times_of(std::string(p.name) + "/loop", std::string(p.name) + "/poll", a, b)) continue;
    std::printf("%-22s %12.2f %12.2f %10.2f\n", p.name, a, b, a / b);
  }
  SObject::deletePendingNow();
  benchmark::Shutdown();
  return 0;
}
