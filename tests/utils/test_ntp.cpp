// The NTP client against chronyd on 127.0.0.1 (when installed), and against
// answers made by the test for what a real server never sends.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/tplsocket.h"
#include "core/clock.h"
#include "core/log.h"
#include "utils/ntp.h"

// Runs the NTP client against three peers: a real chronyd process, a UDP responder inside the
// test, and a fake sender under a manual clock that needs no network. The client works through the
// event loop, so a test has to turn the loop before an answer or a retry can show. Results are
// read from has_time, from the time handler and from the log, which is shared and so is cleared
// before it is searched. Log output, log level and the manual clock are global too and are put
// back in the last steps of a test.
extern char** environ;

namespace {

// Seconds from 1900, where NTP time starts, to 1970: 70 years with 17 leap days are 25567 days of
// 86400 seconds.
constexpr uint32_t kUnixEpochIn1900 = 2208988800u;

bool spin(const std::function<bool()>& done, int ms = 5000) {
  int64_t end = clock_now_ms() + ms;
  // The condition is tested before the deadline, so one that came true during the last pass still
  // counts.
  while (!done()) {
    if (clock_now_ms() > end) return false;
    EventLoop::pass(10);
  }
  return true;
}

bool logged(const char* part) {
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains(part)) return true;
  return false;
}

// Counts the calls as well as keeping the time, so that an answer reported twice is noticed. The
// handler is a plain function and gets its object through the self pointer.
struct TimeSeen {
  int calls = 0;
  uint32_t secs = 0;
  static void on_time(uint32_t secs, void* self) {
    auto* t = static_cast<TimeSeen*>(self);
    ++t->calls;
    t->secs = secs;
  }
};

// No port is set, so the system picks a free one. The socket lives only until the return, which
// leaves the port to chronyd.
int spare_udp_port() {
  TplSocket s(nullptr, nullptr);
  TplAddress a(TplAddress::kIPv4);
  a.setTransport(TplAddress::kUdp);
  a.setLoopback();
  s.listen(a);
  return s.localAddress().port();
}

TEST(NtpClient, TakesTheTimeFromChronyd) {
  if (access("/usr/sbin/chronyd", X_OK) != 0) GTEST_SKIP() << "chronyd is not installed";
  log_set_stderr(false);
  char tmpl[] = "/tmp/chrony-test-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const int port = spare_udp_port();
  {
    std::ofstream conf(dir + "/chrony.conf");
    // local stratum 8 lets chronyd serve its own clock without any upstream server, and allow is
    // needed for it to answer clients at all.
    conf << "port " << port << "\nbindaddress 127.0.0.1\nlocal stratum 8\nallow 127.0.0.1\ncmdport 0\n"
         << "pidfile " << dir << "/pid\n";
  }
  std::string conf_path = dir + "/chrony.conf";
  // -x keeps chronyd from changing the system clock. -d keeps it in the foreground, so the spawned
  // pid stays the process to kill and wait for.
  const char* argv[] = {"chronyd", "-x", "-d", "-u", "root", "-f", conf_path.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, "/usr/sbin/chronyd", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  ntp_client client;
  // chronyd may not be listening yet when the first request goes out, so a short retry keeps the
  // test quick.
  client.set_retry_ms(300);
  TimeSeen seen;
  client.set_time_handler(&TimeSeen::on_time, &seen);
  client.set_server(str::format("127.0.0.1:%d", port));
  EXPECT_EQ(client.server_address(), "127.0.0.1");
  // The result is kept and asserted only after the cleanup, because a failing ASSERT leaves the
  // test at once and would leave the process and its files behind.
  const bool got = spin([&] { return client.has_time(); }, 10000);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  unlink((dir + "/pid").c_str());
  unlink(conf_path.c_str());
  rmdir(dir.c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(seen.calls, 1);
  const uint32_t now = static_cast<uint32_t>(time(nullptr)) + kUnixEpochIn1900;
  // The values are unsigned, so the smaller is taken from the larger to avoid a wrap.
  EXPECT_LE(seen.secs > now ? seen.secs - now : now - seen.secs, 5u);
  // A new server forgets the time until it answers.
  client.set_server("");
  EXPECT_FALSE(client.has_time());
  SObject::deletePendingNow();
  log_set_stderr(true);
}

// A responder of the test: answers each request from its own port, or from
// a second socket to play a stranger.
struct Responder {
  TplSocket socket{&on_request, nullptr};
  TplSocket stranger{nullptr, nullptr};
  enum Mode { kGood, kWrongOrigin, kKissOfDeath, kFromStranger, kSilent } mode = kGood;
  int requests = 0;
  // The socket is created with a null user pointer, so on_request finds its responder here. It has
  // to be set before a request arrives.
  static Responder* current;

  static void on_request(TplSocket* s, str* rx) {
    Responder* r = current;
    ++r->requests;
    // Taken before rx is released, as the transmit time is still needed for the answer.
    str req = *rx;
    rx->release();
    if (r->mode == kSilent || req.length() < 48) return;
    str a(static_cast<char>(0), 48);
    // Version 4 in the middle bits and mode 4, server, in the low three, which makes 0x24.
    a.set_at(0, static_cast<char>((4 << 3) | 4));
    // Stratum 0 marks a kiss of death, 2 an ordinary synchronised server.
    a.set_at(1, static_cast<char>(r->mode == kKissOfDeath ? 0 : 2));
    for (int i = 0; i < 8; ++i) a.set_at(24 + i, req[40 + i]);  // origin = request's transmit
    // Flips a single bit in the last of the eight origin bytes, the smallest difference the client
    // has to notice.
    if (r->mode == kWrongOrigin) a.set_at(31, static_cast<char>(req[47] ^ 1));
    const uint32_t secs = 3600000000u;
    // Big-endian, by shifts of 24, 16, 8 and 0: 3600000000 is 0xD693A400, so bytes 40 to 43 become
    // D6 93 A4 00. The value is above 2^31 and would turn negative in a signed 32-bit type.
    for (int i = 0; i < 4; ++i) a.set_at(40 + i, static_cast<char>(secs >> (24 - 8 * i)));
    TplAddress back = s->remoteAddress();
    (r->mode == kFromStranger ? r->stranger : r->socket).send(a, &back);
  }
};
Responder* Responder::current = nullptr;

TEST(NtpClient, AcceptsOnlyTheAnswerToItsRequestFromItsServer) {
  log_set_stderr(false);
  // The client's word on each answer is what the test waits for: a loaded
  // machine may take long to carry an answer over loopback.
  const int level = log_get_level();
  if (level < LOG_DEBUG0) log_set_level(LOG_DEBUG0);
  struct Case {
    Responder::Mode mode;
    bool accepted;
    const char* outcome;  // the log line the answer leads to
  } cases[] = {
      {Responder::kWrongOrigin, false, "NTP: answer not for our request dropped"},
      {Responder::kKissOfDeath, false, "is not synchronised"},
      {Responder::kFromStranger, false, "NTP: answer from udp:127.0.0.1:"},
      {Responder::kGood, true, "NTP: time 3600000000 from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Responder r;
    Responder::current = &r;
    r.mode = c.mode;
    TplAddress local(TplAddress::kIPv4);
    local.setTransport(TplAddress::kUdp);
    local.setLoopback();
    ASSERT_TRUE(r.socket.listen(local));
    r.stranger.listen(local);

    // Otherwise a line left by an earlier case could end the wait too soon.
    log_clear();
    ntp_client client;
    TimeSeen seen;
    client.set_time_handler(&TimeSeen::on_time, &seen);
    client.set_server(str::format("127.0.0.1:%d", r.socket.localAddress().port()));
    // A refused answer changes nothing in has_time or the call count. Without waiting for its log
    // line, the checks below would pass before the answer had even arrived.
    ASSERT_TRUE(spin([&] { return r.requests >= 1 && logged(c.outcome); }, 30000)) << c.outcome;
    EXPECT_EQ(client.has_time(), c.accepted);
    EXPECT_EQ(seen.calls, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_EQ(seen.secs, 3600000000u);
    }
  }
  SObject::deletePendingNow();
  log_set_level(level);
  log_set_stderr(true);
}

TEST(NtpClient, RetriesWithBackoffAndRefreshesAfterAnAnswer) {
  log_set_stderr(false);
  clock_set_manual(true);
  struct Sent {
    int count = 0;
    str first, last;
    static bool send(const str& packet, const str&, int, void* self) {
      auto* s = static_cast<Sent*>(self);
      ++s->count;
      // Keeps the first request for good while last follows each send, so the test can answer an
      // outdated request and then the current one.
      if (s->first.empty()) s->first = packet;
      s->last = packet;
      return true;
    }
  } sent;
  ntp_client client;
  client.set_sender(&Sent::send, &sent);
  client.set_retry_ms(1000);
  client.set_refresh_secs(600);
  client.set_server("192.0.2.123");
  EXPECT_EQ(sent.count, 1);
  // A request sent wakes no refresh of what the phone shows.
  timeout refresh;
  TIMEOUT_START(refresh, 500, [](void*, void*) {}, -1, nullptr, nullptr);
  refresh.setRestful(nullptr, nullptr, timeout::rest_rule::after_each_run);
  clock_advance_ms(1000);
  EventLoop::pass(0);
  EXPECT_EQ(sent.count, 2);
  EXPECT_TRUE(refresh.resting());
  clock_advance_ms(1999);  // the second wait is twice as long
  EventLoop::pass(0);
  EXPECT_EQ(sent.count, 2);
  clock_advance_ms(1);
  EventLoop::pass(0);
  EXPECT_EQ(sent.count, 3);
  EXPECT_TRUE(refresh.resting());
  refresh.stop();

  // An answer to an earlier request is not taken.
  str answer(static_cast<char>(0), 48);
  answer.set_at(0, static_cast<char>((4 << 3) | 4));
  answer.set_at(1, 3);
  // The top byte of the transmit time, so the answer does not carry a time of zero.
  answer.set_at(40, 0x70);
  for (int i = 0; i < 8; ++i) answer.set_at(24 + i, sent.first[40 + i]);
  client.on_ntp_packet(answer);
  EXPECT_FALSE(client.has_time());
  for (int i = 0; i < 8; ++i) answer.set_at(24 + i, sent.last[40 + i]);
  client.on_ntp_packet(answer);
  EXPECT_TRUE(client.has_time());
  client.on_ntp_packet(answer);  // a replay does nothing more
  // One millisecond short of the 600 seconds counted from the answer. The count staying at 3 also
  // shows that the retries have stopped.
  clock_advance_ms(599999);
  EventLoop::pass(0);
  EXPECT_EQ(sent.count, 3);
  clock_advance_ms(1);
  EventLoop::pass(0);
  EXPECT_EQ(sent.count, 4);  // refresh
  clock_set_manual(false);
  log_set_stderr(true);
}

TEST(NtpClient, UnresolvableHostIsLogged) {
  log_set_stderr(false);
  log_clear();
  ntp_client client;
  // Names under .invalid are reserved and never resolve. The log is checked without turning the
  // loop, so the failure has to be reported within set_server.
  client.set_server("ntp.example.invalid");
  EXPECT_TRUE(logged("NTP: Host ntp.example.invalid could not be resolved"));
  EXPECT_FALSE(client.has_time());
  log_set_stderr(true);
}

}  // namespace
