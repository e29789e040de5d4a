// ICMP errors of tunnelled datagrams and the capture record.

#include "net_fixture.h"

namespace {

// An ICMP error packet as the raw socket reads it: the IPv4 header (with
// `options` words beyond 20 bytes), the ICMP header, and the quoted IPv4
// header of protocol `quoted_protocol` with the first 4 bytes of its UDP
// header.
str icmp_packet(int type, int code, int quoted_protocol, int source_port, int options = 0) {
  std::string p = bytes({0x45 + options, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 10, 0, 0, 1, 10, 0, 0, 50});
  p += std::string(static_cast<size_t>(options) * 4, '\0');
  p += bytes({type, code, 0, 0, 0, 0, 0, 0});
  p += bytes({0x45, 0, 0, 0, 0, 0, 0, 0, 64, quoted_protocol, 0, 0, 10, 0, 0, 50, 192, 0, 2, 9});
  p += bytes({source_port >> 8, source_port & 0xff, 0x13, 0xc4});
  return str(p.data(), static_cast<int>(p.size()));
}

TEST_F(NetTest, IcmpErrorsQuoteTheUdpDatagram) {
  int port = 0;
  str text, remote;
  ASSERT_TRUE(icmp_parse(icmp_packet(3, 3, 17, 5060), port, text, remote));
  EXPECT_EQ(port, 5060);
  EXPECT_STREQ(text.c_str(), "3 3");
  EXPECT_STREQ(remote.c_str(), "192.0.2.9:5060");
  ASSERT_TRUE(icmp_parse(icmp_packet(11, 0, 17, 4000, 1), port, text, remote));  // outer header of 24 bytes
  EXPECT_EQ(port, 4000);
  EXPECT_FALSE(icmp_parse(icmp_packet(3, 3, 6, 5060), port, text, remote));  // about TCP
  str whole = icmp_packet(3, 3, 17, 5060);
  EXPECT_FALSE(icmp_parse(whole.left(whole.length() - 1), port, text, remote));
}

TEST_F(NetTest, IcmpReportGoesToTheSipPortOrItsStream) {
  connect();
  set_icmp_sip_port(5060);
  icmp_report(5060, "3 3", "192.0.2.9:5060");
  icmp_report(7777, "3 1", "192.0.2.9:1");  // no stream of that port
  ASSERT_TRUE(wait_message("TUNNEL UDP ICMP"));
  pump(30);
  ASSERT_EQ(fake.count("TUNNEL UDP ICMP"), 1);
  std::string m = fake.starting_with("TUNNEL UDP ICMP")[0];
  EXPECT_EQ(fake_phoneapp::header(m, "Name"), "SIP");
  EXPECT_EQ(fake_phoneapp::header(m, "Remote"), "192.0.2.9:5060");
  EXPECT_EQ(fake_phoneapp::body(m), "3 3");
}

TEST_F(NetTest, CaptureRecordHeader) {
  str record = pcap_record(str(std::string(60, 'x').c_str(), 60), 0x01020304, 0x0a0b0c0d);
  ASSERT_EQ(record.length(), 76);
  EXPECT_EQ(std::string(record.left(16).view()),
            bytes({4, 3, 2, 1, 0x0d, 0x0c, 0x0b, 0x0a, 0x3c, 0, 0, 0, 0x3c, 0, 0, 0}));
  // A host's own network is not captured.
  EXPECT_LT(pcap_open_socket(), 0);
  EXPECT_EQ(pcap_fd(), -1);
}

}  // namespace
