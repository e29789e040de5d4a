// LLDP-MED: the advertisement, the policy learnt from the switch and the
// stored policy.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "lid/sockets.h"
#include "net_fixture.h"

namespace {

struct neighbour {
  int enabled_caps = 0x0004;  // bridge
  int med_type = -1;          // no LLDP-MED capabilities TLV
  int app = 1;                // voice
  bool tagged = true;
  int vlan = 100, priority = 5, dscp = 46;
  bool policy = true;
  int source_last = 1;
};

std::string tlv(int type, const std::string& value) {
  return std::string(1, static_cast<char>(type * 2)) + std::string(1, static_cast<char>(value.size())) + value;
}

str lldp_frame(const neighbour& n) {
  std::string f = bytes({0x01, 0x80, 0xc2, 0, 0, 0x0e, 0x02, 0, 0, 0, 0, n.source_last, 0x88, 0xcc});
  f += tlv(1, bytes({4, 2, 0, 0, 0, 0, 9}));
  f += tlv(2, bytes({3, 2, 0, 0, 0, 0, 9}));
  f += tlv(3, bytes({0, 120}));
  f += tlv(7, bytes({0, 0x14, (n.enabled_caps >> 8) & 0xff, n.enabled_caps & 0xff}));
  if (n.med_type >= 0) f += tlv(127, bytes({0x00, 0x12, 0xbb, 1, 0, 0x33, n.med_type}));
  if (n.policy) {
    uint32_t word = (n.tagged ? 0x400000u : 0) | (static_cast<uint32_t>(n.vlan) & 0xfff) << 9 |
                    (static_cast<uint32_t>(n.priority) & 7) << 6 | (static_cast<uint32_t>(n.dscp) & 0x3f);
    f += tlv(127, bytes({0x00, 0x12, 0xbb, 2, n.app, static_cast<int>(word >> 16), static_cast<int>(word >> 8) & 0xff,
                     static_cast<int>(word) & 0xff}));
  }
  f += bytes({0, 0});
  return str(f.data(), static_cast<int>(f.size()));
}

class LldpTest : public NetTest {
 protected:
  void stored(int vlan, int priority, int dscp) { lldp_save_settings(vlan, priority, dscp); }
};

TEST_F(LldpTest, PolicyWordOfTheAdvertisement) {
  EXPECT_EQ(lldp_policy_word(), 0x800000u);  // unknown, nothing configured
  config("vlan_id", "20");
  config("vlan_qos", "6");
  config("codec_tos", "184");
  EXPECT_EQ(lldp_policy_word(), 0x800000u | 0x400000u | 20u << 9 | 6u << 6 | 46u);
  stored(100, 5, 46);
  EXPECT_EQ(lldp_policy_word(), 0xC0C96Eu);
  lldp_receive(lldp_frame({}));  // the same policy: no restart
  EXPECT_EQ(g_last_exit_status, -1000);
  EXPECT_EQ(lldp_policy_word(), 0x40C96Eu);
}

TEST_F(LldpTest, AdvertisementTlvs) {
  config("lldp_asset_id", "");
  lldp_socket s("lo");
  memcpy(s.own_mac, lid_mac(), 6);
  str pdu = lldp_build_advertisement(s);
  std::string p(pdu.data(), pdu.length());
  // Chassis ID: a network address (the loopback has no IPv4 address here or 127.0.0.1).
  EXPECT_EQ(p.substr(0, 4), bytes({2, 6, 5, 1}));
  EXPECT_EQ(p.substr(8, 2 + 1 + 15), tlv(2, std::string(1, '\7') + "001122334455:P1"));
  EXPECT_NE(p.find(tlv(6, "qelt;qelt456-SIP 5.2.6.14.3;lid:5.2.6.14.3")), std::string::npos);
  EXPECT_NE(p.find(tlv(127, bytes({0x00, 0x12, 0xbb, 2, 1, 0x80, 0, 0}))), std::string::npos);
  EXPECT_NE(p.find(tlv(127, bytes({0x00, 0x12, 0xbb, 0x0b}))), std::string::npos);  // empty asset id sent
  EXPECT_EQ(p.substr(p.size() - 2), bytes({0, 0}));
  // Sent towards the nearest-bridge address with the LLDP EtherType.
  lldp_send_advertisement(s);
  ASSERT_EQ(g_sent_frames.size(), 1u);
  EXPECT_EQ(g_sent_frames[0].substr(0, 14), bytes({1, 0x80, 0xc2, 0, 0, 0x0e, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xcc}));
}

TEST_F(LldpTest, OnlyRoutersBridgesAndNetworkDevicesAreHeard) {
  struct {
    int caps;
    int med_type;
    bool heard;
  } cases[] = {{0x0004, -1, true}, {0x0010, -1, true}, {0x0014, -1, false}, {0x0014, 4, true}, {0x0080, 3, false}};
  for (const auto& c : cases) {
    neighbour n;
    n.enabled_caps = c.caps;
    n.med_type = c.med_type;
    EXPECT_EQ(lldp_from_network_device(lldp_frame(n)), c.heard) << c.caps << " " << c.med_type;
  }
  neighbour station;
  station.enabled_caps = 0x0014;
  lldp_receive(lldp_frame(station));
  EXPECT_TRUE(logged("LLDP: Skipped packet"));
  EXPECT_FALSE(lldp_policy_received());
}

TEST_F(LldpTest, NewTaggedPolicyIsStoredAndRestartsThePhone) {
  lldp_receive(lldp_frame({}));
  int vlan = 0, priority = 0, dscp = 0;
  ASSERT_TRUE(lldp_load_settings(vlan, priority, dscp));
  EXPECT_EQ(vlan, 100);
  EXPECT_EQ(priority, 5);
  EXPECT_EQ(dscp, 46);
  EXPECT_EQ(g_last_exit_status, 1);
  EXPECT_STREQ(lcd_row_text(0).c_str(), "New network");
  EXPECT_STREQ(lcd_row_text(1).c_str(), "policy -> reboot");
  EXPECT_EQ(lldp_restart_count(), 1);
}

TEST_F(LldpTest, ConfirmedPolicyIsReportedOnce) {
  connect();
  stored(100, 5, 46);
  lldp_receive(lldp_frame({}));
  lldp_receive(lldp_frame({}));
  ASSERT_TRUE(wait_message("LLDP PARAMS"));
  pump(50);
  ASSERT_EQ(fake.count("LLDP PARAMS"), 1);
  std::string m = fake.starting_with("LLDP PARAMS")[0];
  EXPECT_EQ(fake_phoneapp::header(m, "Untagged"), "0");
  EXPECT_EQ(fake_phoneapp::header(m, "VLanId"), "100");
  EXPECT_EQ(fake_phoneapp::header(m, "VLanPrio"), "5");
  EXPECT_EQ(fake_phoneapp::header(m, "DSCP"), "184");
  EXPECT_EQ(g_last_exit_status, -1000);
}

TEST_F(LldpTest, UntaggedPortClearsAStoredPolicy) {
  neighbour untagged;
  untagged.tagged = false;
  lldp_receive(lldp_frame(untagged));  // nothing stored: no restart
  EXPECT_EQ(g_last_exit_status, -1000);
  lldp_reset_state();
  stored(100, 5, 46);
  lldp_receive(lldp_frame(untagged));
  EXPECT_EQ(g_last_exit_status, 1);
  int v, p, d;
  EXPECT_FALSE(lldp_load_settings(v, p, d));
}

TEST_F(LldpTest, RestartsForAChangingPolicyAreLimited) {
  for (int run = 0; run < kLldpRestartLimit + 2; ++run) {
    lldp_reset_state();
    g_last_exit_status = -1000;
    neighbour n;
    n.vlan = 100 + run;
    lldp_receive(lldp_frame(n));
    EXPECT_EQ(g_last_exit_status, run < kLldpRestartLimit ? 1 : -1000) << run;
  }
  int v = 0, p, d;
  ASSERT_TRUE(lldp_load_settings(v, p, d));
  EXPECT_EQ(v, 100 + kLldpRestartLimit - 1);
  // A policy that matches the stored one ends the series.
  lldp_reset_state();
  neighbour same;
  same.vlan = v;
  lldp_receive(lldp_frame(same));
  EXPECT_EQ(lldp_restart_count(), 0);
}

TEST_F(LldpTest, OnlyTheUplinkNeighbourSetsThePolicy) {
  stored(100, 5, 46);
  lldp_receive(lldp_frame({}));  // the uplink neighbour confirms
  neighbour other;
  other.source_last = 2;
  other.vlan = 666;
  lldp_receive(lldp_frame(other));
  EXPECT_EQ(g_last_exit_status, -1000);
  EXPECT_TRUE(logged("not the uplink neighbour"));
  int v = 0, p, d;
  ASSERT_TRUE(lldp_load_settings(v, p, d));
  EXPECT_EQ(v, 100);
}

TEST_F(LldpTest, StoredPolicyFile) {
  write_host_file("/qeltconfig/lldp_settings.txt", std::string(1, '\x01'));
  int v = -1, p = -1, d = -1;
  ASSERT_TRUE(lldp_load_settings(v, p, d));
  EXPECT_EQ(v, 256);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(d, 0);
  lldp_save_settings(4094, 7, 63);
  ASSERT_TRUE(lldp_load_settings(v, p, d));
  EXPECT_EQ(v, 4094);
  EXPECT_EQ(p, 7);
  EXPECT_EQ(d, 63);
  lldp_clear_settings();
  EXPECT_FALSE(lldp_load_settings(v, p, d));
}

TEST_F(LldpTest, TosFollowsTheStoredPolicyFile) {
  ASSERT_EQ(mkdir(path("/qeltconfig").c_str(), 0755), 0);
  udp socket;
  ASSERT_TRUE(socket.set_port(0u, str(), 0, str()));
  auto socket_tos = [&] {
    int v = -1;
    socklen_t len = sizeof v;
    EXPECT_EQ(getsockopt(socket.fd(), IPPROTO_IP, IP_TOS, &v, &len), 0);
    return v;
  };
  EXPECT_EQ(effective_tos(0x1b8), 0xb8);  // none stored: the low byte asked for
  socket.set_tos(0x10);
  EXPECT_EQ(socket_tos(), 0x10);
  stored(100, 5, 46);  // lid's own write counts at once
  EXPECT_EQ(effective_tos(0x10), 184);
  socket.set_tos(0x10);
  EXPECT_EQ(socket_tos(), 184);
  // Another program's changes count once the loop has seen them.
  write_host_file("/qeltconfig/lldp_settings.txt", bytes({0, 100, 5, 10}));
  for (int i = 0; i < 3; ++i) lid_loop_pass(dhcp, 0);
  EXPECT_EQ(effective_tos(0x10), 40);
  ASSERT_EQ(unlink(path("/qeltconfig/lldp_settings.txt").c_str()), 0);
  for (int i = 0; i < 3; ++i) lid_loop_pass(dhcp, 0);
  EXPECT_EQ(effective_tos(0x10), 0x10);
  socket.set_tos(0);
  EXPECT_EQ(socket_tos(), 0);
  stored(100, 5, 46);
  lldp_clear_settings();
  EXPECT_EQ(effective_tos(0x10), 0x10);
}

TEST_F(LldpTest, VlanOfTheStoredPolicyOrTheSettings) {
  struct {
    const char* id;
    const char* qos;
    int vlan, priority;
  } cases[] = {{"4095", "3", 0, 3}, {"100", "9", 100, 0}, {"", "5", 0, 5}, {"12", "", 12, 0}};
  for (const auto& c : cases) {
    config("vlan_id", c.id);
    config("vlan_qos", c.qos);
    int vlan = -1, priority = -1;
    vlan_choice(vlan, priority);
    EXPECT_EQ(vlan, c.vlan) << c.id;
    EXPECT_EQ(priority, c.priority) << c.id;
  }
  stored(30, 4, 46);
  int vlan = -1, priority = -1;
  vlan_choice(vlan, priority);
  EXPECT_EQ(vlan, 30);
  EXPECT_EQ(priority, 4);
  // Where lid may not touch the network nothing is created.
  setup_vlan_interface();
  EXPECT_STREQ(network_device.c_str(), "eth0.30");
}

}  // namespace
