// IP address texts and host-and-port helpers.

#include <gtest/gtest.h>

#include "core/ip.h"
#include "core/str.h"

namespace {

// Builds a raw address, one byte per number, most significant first. Values belong in 0 to 255, as
// the cast keeps only the low byte; 200 is stored as 0xC8.
str bytes(std::initializer_list<int> b) {
  str s;
  for (int v : b) s.append(static_cast<char>(v));
  return s;
}

// Sets the process-wide IPv6 mode for one scope. The destructor switches it off even when an
// ASSERT leaves the test early, so later tests start with it off. It does not restore the earlier
// value, so an inner guard would end the mode of an outer one.
struct Ipv6Mode {
  explicit Ipv6Mode(bool on) { set_ipv6_network_mode(on); }
  ~Ipv6Mode() { set_ipv6_network_mode(false); }
};

TEST(Ip, TextToBytesAndBack) {
  struct Case {
    const char* text;
    int length;
    const char* back;  // ip_to_text without brackets
  };
  const Case cases[] = {
      {"192.168.1.10", 4, "192.168.1.10"},
      {"255.255.255.255", 4, "255.255.255.255"},
      {"10.0.0.1/33", 4, "10.0.0.1"},
      {" 10.0.0.1 ", 4, "10.0.0.1"},
      {"010.001.000.009", 4, "10.1.0.9"},  // leading zeros are decimal
      {"256.1.1.1", 4, "0.0.0.0"},
      {"1.2.3", 4, "0.0.0.0"},
      {"1.2.3.4.5", 4, "0.0.0.0"},
      {"pbx.example.com", 4, "0.0.0.0"},
      {"", 4, "0.0.0.0"},
      {"::1", 16, "::1"},
      {"[::1]", 16, "::1"},
      {"[2001:db8::8:800:200c:417a]", 16, "2001:db8::8:800:200c:417a"},
      {"FE80::0202:B3FF:FE1E:8329", 16, "fe80::202:b3ff:fe1e:8329"},
      {"::ffff:192.168.1.1", 16, "::ffff:c0a8:101"},
      {"fe80::1%eth0", 16, "fe80::1"},
      {"1:2:3:4:5:6:7:8", 16, "1:2:3:4:5:6:7:8"},
      {"1:::2", 0, "0.0.0.0"},
      {"12345::", 0, "0.0.0.0"},
  };
  for (const Case& c : cases) {
    str b = ip_from_text(c.text);
    // The length needs its own check, because an empty result and four zero bytes print the same
    // text.
    EXPECT_EQ(b.length(), c.length) << c.text;
    EXPECT_STREQ(ip_to_text(b).c_str(), c.back) << c.text;
  }
  str out;
  ip_from_text(out, "[::2]");
  EXPECT_EQ(out.length(), 16);
}

TEST(Ip, Ipv6ZeroRunCompression) {
  struct Case {
    // Needs eight groups, as they become the 16 bytes of an address. The list only refers to its
    // numbers, which live as long as the cases array.
    std::initializer_list<int> groups;
    const char* text;
    const char* full;
  };
  // A single zero group is shortened too, as the last row shows. In the fourth row the run of two
  // at group 1 loses to the run of three at group 4, so the first run stays written out.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::", "0:0:0:0:0:0:0:0"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1", "0:0:0:0:0:0:0:1"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::", "1:0:0:0:0:0:0:0"},
      {{1, 0, 0, 2, 0, 0, 0, 3}, "1:0:0:2::3", "1:0:0:2:0:0:0:3"},  // longest run wins
      {{1, 0, 0, 2, 3, 0, 0, 4}, "1::2:3:0:0:4", "1:0:0:2:3:0:0:4"},  // first on a tie
      {{1, 2, 3, 4, 5, 6, 7, 8}, "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0xab, 0xffff}, "2001:db8::ab:ffff", "2001:db8:0:0:0:0:ab:ffff"},
      {{1, 2, 3, 0, 5, 6, 7, 8}, "1:2:3::5:6:7:8", "1:2:3:0:5:6:7:8"},
  };
  for (const Case& c : cases) {
    str b;
    for (int g : c.groups) {
      // High byte first, as in network order: 0xdb8 becomes 0x0d, 0xb8.
      b.append(static_cast<char>(g >> 8));
      b.append(static_cast<char>(g & 0xff));
    }
    EXPECT_STREQ(ipv6_to_text(b).c_str(), c.text);
    EXPECT_STREQ(ipv6_to_text_full(b).c_str(), c.full);
    EXPECT_EQ(ip_to_text(b, true), str("[") + c.text + "]");
    // The text parses back to the same bytes.
    EXPECT_TRUE(ip_from_text(c.text).equals(b, true)) << c.text;
  }
  EXPECT_STREQ(ip_to_text(str(), true).c_str(), "0.0.0.0");
  EXPECT_STREQ(ip_to_text(bytes({1, 2, 3}), false).c_str(), "0.0.0.0");
  EXPECT_STREQ(ip_to_text(bytes({200, 1, 0, 255}), true).c_str(), "200.1.0.255");
  EXPECT_TRUE(ipv6_to_text(bytes({1, 2, 3, 4})).empty());
}

TEST(Ip, PortText) {
  EXPECT_STREQ(ip_port_to_text(host_port(bytes({127, 0, 0, 1}), 5060)).c_str(), "127.0.0.1:5060");
  // The brackets keep the colon before the port apart from those of the address.
  EXPECT_STREQ(ip_port_to_text(host_port(ip_from_text("::1"), 80)).c_str(), "[::1]:80");
  EXPECT_TRUE(host_port(bytes({1, 2, 3, 4}), 1) == host_port(bytes({1, 2, 3, 4}), 1));
  EXPECT_TRUE(host_port(bytes({1, 2, 3, 4}), 1) != host_port(bytes({1, 2, 3, 4}), 2));
}

TEST(Ip, HostOfHostPort) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"pbx.example.com:5060", "pbx.example.com", "5060"},
      {"pbx.example.com", "pbx.example.com", ""},
      {"10.0.0.1:", "10.0.0.1", ""},
      {"[2001:db8::1]:5061", "2001:db8::1", "5061"},
      {"[2001:db8::1]", "2001:db8::1", ""},
      {"2001:db8::1", "2001:db8::1", ""},  // no brackets: all host
      {"", "", ""},
  };
  // Splitting must give the same answer in both modes, so the whole table runs twice.
  for (bool mode : {false, true}) {
    Ipv6Mode m(mode);
    for (const Case& c : cases) {
      EXPECT_STREQ(host_of_host_port(c.text).c_str(), c.host) << c.text;
      EXPECT_STREQ(port_of_host_port(c.text).c_str(), c.port) << c.text;
      str h, p;
      // The cached split has to agree with the two single functions, also when a text comes round
      // again in the second pass.
      split_host_port_cached(c.text, h, p);
      EXPECT_STREQ(h.c_str(), c.host);
      EXPECT_STREQ(p.c_str(), c.port);
    }
  }
  // The cache must not hand out the previous answer for another text.
  str h, p;
  // Both texts have the same length and go into the same h and p, so a stale answer would show as
  // "a" and "1".
  split_host_port_cached("a:1", h, p);
  split_host_port_cached("A:2", h, p);
  EXPECT_STREQ(h.c_str(), "A");
  EXPECT_STREQ(p.c_str(), "2");
}

TEST(Ip, HostPortText) {
  struct Case {
    bool ipv6;
    const char* host;
    const char* port;
    const char* text;
  };
  // Brackets are added only when the mode is on, a port is given and the host is an IPv6 address
  // without them. A host that has them already does not get a second pair.
  const Case cases[] = {
      {false, "10.0.0.1", "5060", "10.0.0.1:5060"},
      {false, "10.0.0.1", "", "10.0.0.1"},
      {true, "2001:db8::1", "5060", "[2001:db8::1]:5060"},
      {true, "[2001:db8::1]", "5060", "[2001:db8::1]:5060"},
      {true, "2001:db8::1", "", "2001:db8::1"},
      {true, "pbx.example.com", "5060", "pbx.example.com:5060"},
      {false, "2001:db8::1", "5060", "2001:db8::1:5060"},
  };
  for (const Case& c : cases) {
    Ipv6Mode m(c.ipv6);
    EXPECT_STREQ(host_port_text(c.host, c.port).c_str(), c.text);
    str out;
    host_port_text(out, c.host, c.port);
    EXPECT_STREQ(out.c_str(), c.text);
  }
}

TEST(Ip, NormalizeAndTwoColons) {
  EXPECT_STREQ(normalize_ipv4_text("192.168.001.010").c_str(), "192.168.1.10");
  EXPECT_STREQ(normalize_ipv4_text(" 10. 0 .00.1").c_str(), "10.0.0.1");
  // Stripping leading zeros must leave one digit, so 000 becomes 0 and not an empty part.
  EXPECT_STREQ(normalize_ipv4_text("000.0.0.0").c_str(), "0.0.0.0");
  EXPECT_STREQ(normalize_ipv4_text("10.x.0.1").c_str(), "10.x.0.1");
  {
    // Text with colons passes through even in IPv6 mode, so fe80::01 keeps its zero, while IPv4
    // text is still normalized.
    Ipv6Mode m(true);
    EXPECT_STREQ(normalize_ipv4_text("fe80::01").c_str(), "fe80::01");
    EXPECT_STREQ(normalize_ipv4_text("010.0.0.1").c_str(), "10.0.0.1");
  }
  EXPECT_TRUE(has_two_colons("::1"));
  EXPECT_TRUE(has_two_colons("a:b:c"));
  EXPECT_FALSE(has_two_colons("host:5060"));
  EXPECT_FALSE(has_two_colons(""));
}

TEST(Ip, LiteralAndPortTests) {
  for (const char* yes : {"0.0.0.0", "10.1.2.3", "255.255.255.255"}) EXPECT_TRUE(is_ipv4_literal(yes)) << yes;
  // Stricter than ip_from_text, which accepts blanks around an address.
  for (const char* no : {"", "10.1.2", "10.1.2.3.4", "10..2.3", "256.1.1.1", "1.2.3.4x", " 1.2.3.4", "a.b.c.d"})
    EXPECT_FALSE(is_ipv4_literal(no)) << no;
  struct Case {
    const char* text;
    int port;
  };
  // Zero is the answer for no usable port, so "0" and bad text look alike to the caller. Valid
  // results run from 1 to 65535.
  const Case cases[] = {{"5060", 5060}, {"1", 1}, {"65535", 65535}, {"65536", 0}, {"0", 0},
                        {"", 0},        {"50a", 0}, {"-1", 0},      {"000080", 0}, {" 80", 0}};
  for (const Case& c : cases) EXPECT_EQ(port_number_of_text(c.text), c.port) << c.text;
}

TEST(Ip, MulticastMac) {
  struct Case {
    const char* ip;
    const char* mac;
  };
  const Case cases[] = {
      {"224.0.0.1", "01:00:5e:00:00:01"},
      {"239.255.171.10", "01:00:5e:7F:AB:0A"},  // top bit of the second octet cleared
      {"x.1.2.3", "01:00:5e:01:02:03"},         // the first octet is not checked
      {"224.0.0", ""},
      {"224.0.0.256", ""},
      {"224.0..1", ""},
      {"224.0.0.1.5", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(multicast_mac_of_ipv4(c.ip).c_str(), c.mac) << c.ip;
}

}  // namespace
