// The ARP monitor on the loopback device: frames of a "foreign station" are
// injected through a second packet socket. Needs CAP_NET_RAW (skipped
// without it). Each test watches its own address, since tests run in
// parallel processes that all see the loopback frames.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/eventloop/eventloop.h"
#include "Common/ipv4_monitor/ipv4_monitor.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

str states;
void on_state(IPv4Monitor* m) {
  states += m->StateName();
  states += ";";
}

const unsigned char kForeignMac[6] = {0x02, 0x00, 0x5e, 0x10, 0x20, 0x30};

class LoopbackArp : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    states = str();
    injector_ = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
    if (injector_ < 0) GTEST_SKIP() << "no packet sockets here";
    clock_set_manual(true);
  }
  void TearDown() override {
    if (injector_ >= 0) close(injector_);
    clock_set_manual(false);
    log_set_stderr(true);
  }
  // An ARP request from the foreign station.
  void inject(const char* sender_ip, const char* target_ip) {
    unsigned char f[42] = {0};
    memset(f, 0xff, 6);
    memcpy(f + 6, kForeignMac, 6);
    f[12] = 0x08, f[13] = 0x06, f[15] = 1, f[16] = 0x08, f[18] = 6, f[19] = 4, f[21] = 1;
    memcpy(f + 22, kForeignMac, 6);
    inet_pton(AF_INET, sender_ip, f + 28);
    inet_pton(AF_INET, target_ip, f + 38);
    sockaddr_ll ll{};
    ll.sll_family = AF_PACKET;
    ll.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    ll.sll_halen = 6;
    memset(ll.sll_addr, 0xff, 6);
    ASSERT_EQ(sendto(injector_, f, sizeof(f), 0, reinterpret_cast<sockaddr*>(&ll), sizeof(ll)), 42);
  }
  // Hands every frame that waits on the monitor's socket to it.
  static void drain(IPv4Monitor& m) {
    pollfd p{m.fd, POLLIN, 0};
    while (m.fd >= 0 && poll(&p, 1, 50) > 0) m.OnReadEvent();
  }
  static void step(int ms) {
    clock_advance_ms(ms);
    EventLoop::pass(0);
  }
  int injector_ = -1;
};

TEST_F(LoopbackArp, InitErrors) {
  IPv4Monitor m(&on_state);
  EXPECT_EQ(m.Init(""), -2);
  EXPECT_EQ(m.Init("nosuchdev0"), -7);
  EXPECT_EQ(m.fd, -1);
  EXPECT_FALSE(m.StartDetection("192.0.2.1"));  // not initialised
  ASSERT_EQ(m.Init("lo"), 0);
  EXPECT_EQ(m.Init("lo"), -1);
  EXPECT_FALSE(m.StartDetection("192.0.2.300"));
  EXPECT_EQ(states, "device init;");
}

TEST_F(LoopbackArp, DetectionWithoutConflictAfterThreeProbes) {
  IPv4Monitor m(&on_state);
  ASSERT_EQ(m.Init("lo"), 0);
  ASSERT_TRUE(m.StartDetection("192.0.2.41"));
  for (int i = 0; i < 10; ++i) step(1000);  // at most 1 + 2 + 2 + 2 s
  drain(m);  // our own probes are not a conflict
  EXPECT_EQ(m.state, IPv4Monitor::kDetectNoConflict);
  EXPECT_EQ(states, "device init;detecting;detect no conflict;");
}

TEST_F(LoopbackArp, ClaimsAndProbesOfOthers) {
  struct Case {
    bool defend;
    const char* sender;
    const char* target;
    int expect;
  } cases[] = {
      {false, "192.0.2.44", "192.0.2.1", IPv4Monitor::kDetectConflict},   // it uses the address
      {false, "0.0.0.0", "192.0.2.44", IPv4Monitor::kDetectConflict},     // it probes for it too
      {false, "192.0.2.45", "192.0.2.44", IPv4Monitor::kDetecting},       // someone else asking
      {true, "192.0.2.44", "192.0.2.44", IPv4Monitor::kDefendConflict},
      {true, "0.0.0.0", "192.0.2.44", IPv4Monitor::kDefendNoConflict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    IPv4Monitor m(&on_state);
    ASSERT_EQ(m.Init("lo"), 0);
    ASSERT_TRUE(c.defend ? m.StartDefending("192.0.2.44") : m.StartDetection("192.0.2.44"));
    inject(c.sender, c.target);
    drain(m);
    EXPECT_EQ(m.state, c.expect);
    if (c.expect == IPv4Monitor::kDetectConflict || c.expect == IPv4Monitor::kDefendConflict) {
      EXPECT_EQ(m.remote_mac, "02:00:5E:10:20:30");
    }
  }
}

TEST_F(LoopbackArp, DefendConflictEndsTenSecondsLater) {
  IPv4Monitor m(&on_state);
  ASSERT_EQ(m.Init("lo"), 0);
  ASSERT_TRUE(m.StartDefending("192.0.2.50"));
  inject("192.0.2.50", "192.0.2.50");
  drain(m);
  ASSERT_EQ(m.state, IPv4Monitor::kDefendConflict);
  step(9999);
  EXPECT_EQ(m.state, IPv4Monitor::kDefendConflict);
  step(1);
  EXPECT_EQ(m.state, IPv4Monitor::kDefendNoConflict);
  m.Stop();
  EXPECT_EQ(m.fd, -1);
  EXPECT_TRUE(m.device.empty());
  EXPECT_STREQ(m.StateName(), "device none");
}

TEST_F(LoopbackArp, PhoneappMonitorThroughTheLoop) {
  ipv4_conflict_set_device("lo");
  ipv4_conflict_start_defending("192.0.2.77", false);
  EXPECT_FALSE(ipv4_conflict_detected());
  inject("192.0.2.77", "192.0.2.77");
  for (int i = 0; i < 20 && !ipv4_conflict_detected(); ++i) {
    EventLoop::pass(0);
    usleep(5000);
  }
  EXPECT_TRUE(ipv4_conflict_detected());
  ipv4_conflict_stop_defending();
}

}  // namespace
