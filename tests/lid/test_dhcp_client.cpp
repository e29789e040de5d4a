// The DHCP client's answers, NAKs, retransmissions and lease timers, with
// crafted server frames and the frames it sends captured.

#include "core/clock.h"
#include "net_fixture.h"

namespace {

const unsigned char kServerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

struct answer_spec {
  int type = kDhcpOffer;
  std::string yiaddr = "10.0.0.50";
  std::string server = "10.0.0.1";
  std::string extra;           // further options
  const unsigned char* destination = nullptr;  // lid's MAC when null
  int port = 68;
  int header_words = 5;
  int protocol = 17;
};

class DhcpClientTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    set_runtime_setting("mac", "001122334455", "R", 0);
  }

  void TearDown() override {
    if (clock_is_manual()) clock_set_manual(false);
    NetTest::TearDown();
  }

  // The client as dhcp_start leaves it once the DISCOVER went out.
  void start_selecting() {
    dhcp_client& c = dhcp;
    c.state = dhcp_state::selecting;
    c.current = dhcp_build_message(dhcp, kDhcpDiscover, c.exchange_id, str(), str());
    c.current_framed = true;
    dhcp_transmit(dhcp);
  }

  str frame(const answer_spec& a, const str& xid) {
    std::string bootp = bytes({2, 1, 6, 0}) + std::string(xid.data(), 4) + std::string(8, '\0');
    bootp += std::string(ipv4_text_to_bytes(a.yiaddr.c_str()).view()) + std::string(8, '\0');
    bootp += std::string(reinterpret_cast<const char*>(lid_mac()), 6) + std::string(10 + 64 + 128, '\0');
    bootp += bytes({99, 130, 83, 99, 53, 1, a.type});
    if (!a.server.empty()) bootp += bytes({54, 4}) + std::string(ipv4_text_to_bytes(a.server.c_str()).view());
    bootp += a.extra + bytes({255});
    int udp_length = static_cast<int>(8 + bootp.size());
    std::string udp = bytes({0, 67, (a.port >> 8) & 0xff, a.port & 0xff, udp_length >> 8, udp_length & 0xff, 0, 0});
    std::string ip = bytes({0x40 | a.header_words, 0, 0, 0, 0, 0, 0, 0, 64, a.protocol, 0, 0});
    ip += std::string(ipv4_text_to_bytes(a.server.empty() ? "10.0.0.1" : a.server.c_str()).view());
    ip += std::string(4, '\xff');
    ip.resize(static_cast<size_t>(a.header_words) * 4, '\0');
    const unsigned char* to = a.destination != nullptr ? a.destination : lid_mac();
    std::string eth = std::string(reinterpret_cast<const char*>(to), 6) +
                      std::string(reinterpret_cast<const char*>(kServerMac), 6) + bytes({0x08, 0x00});
    std::string all = eth + ip + udp + bootp;
    return str(all.data(), static_cast<int>(all.size()));
  }

  bool answer(const answer_spec& a) { return dhcp_handle_answer(dhcp, frame(a, dhcp.exchange_id), true); }

  static int type_of(const std::string& f) {
    for (size_t p = 42 + 240; p + 2 < f.size(); p += 2 + static_cast<unsigned char>(f[p + 1]))
      if (static_cast<unsigned char>(f[p]) == 53) return static_cast<unsigned char>(f[p + 2]);
    return -1;
  }

  static std::string xid_of(const std::string& f) { return f.substr(46, 4); }

  void to_bound(uint32_t lease) {
    start_selecting();
    ASSERT_TRUE(answer({}));
    answer_spec ack;
    ack.type = kDhcpAck;
    ack.extra = bytes({51, 4, static_cast<int>(lease >> 24), static_cast<int>(lease >> 16) & 0xff,
                       static_cast<int>(lease >> 8) & 0xff, static_cast<int>(lease) & 0xff});
    ASSERT_TRUE(answer(ack));
    ASSERT_EQ(dhcp.state, dhcp_state::bound);
    dhcp.bound = true;
  }
};

TEST_F(DhcpClientTest, OfferOfTheFirstServerIsRequestedTheSecondDeclined) {
  start_selecting();
  ASSERT_EQ(g_sent_frames.size(), 1u);
  EXPECT_EQ(type_of(g_sent_frames[0]), kDhcpDiscover);
  EXPECT_TRUE(answer({}));
  EXPECT_EQ(dhcp.state, dhcp_state::requesting);
  ASSERT_EQ(g_sent_frames.size(), 2u);
  const std::string& request = g_sent_frames[1];
  EXPECT_EQ(type_of(request), kDhcpRequest);
  EXPECT_EQ(xid_of(request), xid_of(g_sent_frames[0]));
  EXPECT_NE(request.find(bytes({50, 4, 10, 0, 0, 50})), std::string::npos);
  EXPECT_NE(request.find(bytes({54, 4, 10, 0, 0, 1})), std::string::npos);
  answer_spec other;
  other.server = "10.0.0.2";
  other.yiaddr = "10.0.0.60";
  EXPECT_FALSE(answer(other));
  EXPECT_TRUE(logged("DHCP: Declining packet from >10.0.0.2<, already selected >10.0.0.1<"));
  EXPECT_STREQ(dhcp.leased.c_str(), "10.0.0.50");
}

TEST_F(DhcpClientTest, FramesNotForThePhoneAreDropped) {
  static const unsigned char other_mac[6] = {0x02, 0x99, 0, 0, 0, 9};
  start_selecting();
  answer_spec to_other;
  to_other.destination = other_mac;
  answer_spec to_server_port;
  to_server_port.port = 67;
  answer_spec not_udp;
  not_udp.protocol = 6;
  answer_spec no_server;
  no_server.server = "";
  for (const answer_spec& a : {to_other, to_server_port, not_udp, no_server}) EXPECT_FALSE(answer(a));
  EXPECT_TRUE(logged("DHCP: Server identifier empty!? Skipping packet!"));
  EXPECT_EQ(dhcp.state, dhcp_state::selecting);
  // An IP header with options: its length is respected.
  answer_spec long_header;
  long_header.header_words = 6;
  EXPECT_TRUE(answer(long_header));
  EXPECT_EQ(dhcp.state, dhcp_state::requesting);
}

TEST_F(DhcpClientTest, LeaseTimersFollowTheLeaseTime) {
  clock_set_manual(true);
  to_bound(3600);
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 1800 * 1000, 1000);
  EXPECT_NEAR(dhcp.t2.remaining_ms(), 3150 * 1000, 1000);
  EXPECT_STREQ(get_setting("ip_adr", true).c_str(), "10.0.0.50");
  // The renewal is the payload alone, with ciaddr and a new id.
  EXPECT_FALSE(dhcp.current_framed);
  EXPECT_EQ(dhcp.current[0], 1);
  EXPECT_EQ(std::string(dhcp.current.substr(12, 4).view()), bytes({10, 0, 0, 50}));
}

TEST_F(DhcpClientTest, LongLeasesAreArmedADayAtATime) {
  clock_set_manual(true);
  to_bound(200000);
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 86400LL * 1000, 1000);
  clock_advance_ms(86400LL * 1000 + 10);
  while (lid::timeout::first_due(lid::TickTime::now())) lid::timeout::next();
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 13600LL * 1000, 1000);
  dhcp_arm_lease(dhcp, 4294967295u, false);
  EXPECT_FALSE(dhcp.t1.pending());
  EXPECT_FALSE(dhcp.t2.pending());
  dhcp_arm_lease(dhcp, 1, false);
  EXPECT_EQ(dhcp.send_count, 1);
  EXPECT_TRUE(dhcp.retransmit.pending());
}

TEST_F(DhcpClientTest, UnansweredRenewalsWaitFor150Seconds) {
  clock_set_manual(true);
  to_bound(3600);
  dhcp.send_count = 15;
  dhcp_transmit(dhcp);
  EXPECT_TRUE(logged("DHCP: No answer to DHCP discover, try again after 5 minutes"));
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 150 * 1000, 1000);
  EXPECT_NEAR(dhcp.t2.remaining_ms(), 3150 * 1000, 1000);
}

TEST_F(DhcpClientTest, UnansweredRequestsStartANewDiscoveryNeverARawPayload) {
  start_selecting();
  ASSERT_TRUE(answer({}));
  dhcp.send_count = 15;
  size_t before = g_sent_frames.size();
  dhcp_transmit(dhcp);
  ASSERT_EQ(g_sent_frames.size(), before + 1);
  const std::string& sent = g_sent_frames.back();
  EXPECT_EQ(type_of(sent), kDhcpDiscover);
  EXPECT_EQ(sent.substr(0, 6), std::string(6, '\xff'));
  EXPECT_EQ(dhcp.state, dhcp_state::selecting);
  EXPECT_TRUE(dhcp.leased.empty());
}

TEST_F(DhcpClientTest, NaksWhileRequestingRetryThreeTimesThenEndLid) {
  start_selecting();
  std::vector<std::string> ids;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(answer({})) << i;
    answer_spec nak;
    nak.type = kDhcpNak;
    EXPECT_FALSE(answer(nak));
    if (i < 4) {
      EXPECT_EQ(dhcp.state, dhcp_state::selecting);
      EXPECT_EQ(type_of(g_sent_frames.back()), kDhcpDiscover);
      ids.push_back(xid_of(g_sent_frames.back()));
      EXPECT_TRUE(logged("DHCP: Received NAK, retry " + std::to_string(i)));
    }
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(dhcp.state, dhcp_state::stopped);
  EXPECT_EQ(g_last_exit_status, -1);
  EXPECT_STREQ(lcd_row_text(1).c_str(), "DHCP got NAK");
  EXPECT_TRUE(lcd_row_text(2).starts_with("Reboot in "));
}

TEST_F(DhcpClientTest, NakToARenewalAsksPhoneappToRestart) {
  connect();
  to_bound(3600);
  answer_spec nak;
  nak.type = kDhcpNak;
  // Renewal answers come by UDP: the DHCP payload alone.
  str f = frame(nak, dhcp.exchange_id);
  EXPECT_TRUE(dhcp_handle_answer(dhcp, f.substr(42), false));
  EXPECT_EQ(dhcp.state, dhcp_state::stopped);
  ASSERT_TRUE(wait_message("RESTART_REQUEST"));
  EXPECT_TRUE(logged("DHCP: Renewing IP failed (received NAK)"));
}

}  // namespace
