// A UDP tunnel through lid (phoneapp -> TUNNEL UDP PDU -> lid -> peer ->
// lid -> TUNNEL UDP PDU -> phoneapp) beside a direct UDP echo with the same
// peer, over loopback. Latency is one datagram in flight; throughput keeps
// a batch in flight. After the runs the relay/direct ratio is printed.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/ratio.h"
#include "core/message.h"
#include "lid/dhcp.h"
#include "lid/lidutil.h"
#include "lid/mainloop.h"
#include "lid/phoneapp_link.h"
#include "lid/tunnels.h"

namespace {

// Times one 160-byte payload on two paths to a UDP echo thread: straight through a socket, or
// wrapped in LPCP messages over a TCP connection whose two ends are both in this process. On the
// relay path one thread does everything but the echo: it writes requests to the accepted end, then
// runs lid's loop itself until the replies can be read back. A run builds its own peer and, for
// the relay, its own connection and tunnel before timing starts. main registers the cases by name
// and later pairs them by the same names, so the strings in both places must agree.
constexpr int kBatch = 32;
const std::string kPayload(160, 'p');  // one 20 ms G.711 frame

// The port in the address stays 0, so bind lets the kernel pick a free one and getsockname reads
// it back. The port is handed out in host byte order, and the caller owns the returned descriptor.
int udp_socket_bound(int& port) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return s;
}

// The echo peer, on its own thread.
struct echo_peer {
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
  echo_peer() {
    // The socket has to be bound before the thread starts, since the thread reads fd, and port has
    // to be known when the constructor returns.
    fd = udp_socket_bound(port);
    thread = std::thread([this] {
      char buf[2048];
      while (!stop) {
        pollfd p = {fd, POLLIN, 0};
        // The 50 ms timeout bounds how long the destructor waits: an idle poll returns 0 and the
        // loop tests stop again.
        if (poll(&p, 1, 50) <= 0) continue;
        sockaddr_in from = {};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n > 0) sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    });
  }
  ~echo_peer() {
    // The order matters: stop ends the loop, join waits for it, and only then may the descriptor
    // be closed under it.
    stop = true;
    thread.join();
    close(fd);
  }
};

// phoneapp's end of the LPCP connection, with lid's link and loop in this
// same thread.
struct relay {
  int listen_fd = -1;
  int conn = -1;
  // Bytes read from lid but not yet taken as whole messages. A partial message stays here until a
  // later read completes it.
  str in;
  std::string request;
  dhcp_client dhcp;

  explicit relay(int peer_port) {
    lid_set_sleep_enabled(false);
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_fd, 1);
    socklen_t len = sizeof a;
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The listen backlog lets the kernel finish the handshake before accept is called, so a single
    // thread can connect first and accept afterwards.
    lpcp_socket().connect("127.0.0.1", ntohs(a.sin_port), 0);
    lpcp_socket().set_nodelay();
    lpcp_socket().set_send_limit(65534);
    conn = accept(listen_fd, nullptr, nullptr);
    int one = 1;
    // Nagle's delay is turned off on this end as well as on lid's, or small writes could be held
    // back and the wait would be counted as relay time.
    setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    lid_connected = 1;
    send("TUNNEL UDP SETUP LPCP/1.1\r\nName: BENCH\r\nPort: 0\r\nCSeq: 1\r\n\r\n");
    // Waits for the answer to the setup request, so that the first timed PDU does not run ahead of
    // it.
    wait_messages(1);
    // Built once and sent unchanged, which keeps formatting out of the timed loop.
    request = "TUNNEL UDP PDU LPCP/1.1\r\nName: BENCH\r\nRemote: 127.0.0.1:" + std::to_string(peer_port) +
              "\r\nContent-Length: " + std::to_string(kPayload.size()) + "\r\n\r\n" + kPayload;
    in = str();
  }
  ~relay() {
    tunnels_clear_all();
    lpcp_link_reset();
    close(conn);
    close(listen_fd);
  }
  void send(const std::string& m) {
    // Nothing reads the other end while this call runs, so a batch has to fit in the socket
    // buffers. A request is at most 246 bytes (86 of header, 160 of payload), so 32 of them come
    // to 7872.
    if (::send(conn, m.data(), m.size(), 0) < 0) std::abort();
  }
  // Counts complete messages arriving from lid, running lid's loop.
  void wait_messages(int n) {
    int got = 0;
    while (got < n) {
      lid_loop_pass(dhcp, 0);
      char buf[65536];
      // Must not block: lid's loop runs in this same thread, and a blocking read would stop the
      // very code that produces the reply.
      ssize_t r = recv(conn, buf, sizeof buf, MSG_DONTWAIT);
      if (r > 0) in.append(buf, static_cast<int>(r));
      str message;
      while (take_first_message(in, message, true, length_header::content_length_or_l)) ++got;
    }
  }
};

void relay_run(benchmark::State& state, int batch) {
  // The peer comes first because the relay needs its port, and being destroyed last it outlives
  // the tunnel.
  echo_peer peer;
  relay r(peer.port);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) r.send(r.request);
    r.wait_messages(batch);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

void direct_run(benchmark::State& state, int batch) {
  echo_peer peer;
  int port = 0;
  int s = udp_socket_bound(port);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(peer.port));
  char buf[2048];
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      sendto(s, kPayload.data(), kPayload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Blocks until an echo arrives; the peer's own thread makes that possible without a loop here.
    for (int i = 0; i < batch; ++i) recv(s, buf, sizeof buf, 0);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  close(s);
}

void latency_relay(benchmark::State& s) { relay_run(s, 1); }
void latency_direct(benchmark::State& s) { direct_run(s, 1); }
void throughput_relay(benchmark::State& s) { relay_run(s, kBatch); }
void throughput_direct(benchmark::State& s) { direct_run(s, kBatch); }

}  // namespace

int main(int argc, char** argv) {
  // Real time is needed because part of the work is done in the echo thread and part is waiting,
  // neither of which shows in this thread's CPU time.
  benchmark::RegisterBenchmark("latency/relay", latency_relay)->UseRealTime();
  benchmark::RegisterBenchmark("latency/direct", latency_direct)->UseRealTime();
  benchmark::RegisterBenchmark("throughput/relay", throughput_relay)->UseRealTime();
  benchmark::RegisterBenchmark("throughput/direct", throughput_direct)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::ratio_reporter reporter(bench::ratio_reporter::real_time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-12s %14s %14s %8s\n", "case", "relay ns", "direct ns", "ratio");
  for (const char* c : {"latency", "throughput"}) {
    double a, b;
    // A false result skips the row, so a and b are not read before they are set.
    if (!reporter.times_of(std::string(c) + "/relay", std::string(c) + "/direct", a, b)) continue;
    std::printf("%-12s %14.0f %14.0f %8.2f\n", c, a, b, a / b);
  }
  benchmark::Shutdown();
  return 0;
}
