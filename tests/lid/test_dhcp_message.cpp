// DHCP messages as lid builds them, and the options it reads from answers.

#include "net_fixture.h"

namespace {

// The options of a built frame as code -> value, in order.
std::vector<std::pair<int, std::string>> options_of(const str& frame) {
  std::vector<std::pair<int, std::string>> out;
  std::string f(frame.data(), frame.length());
  size_t p = 42 + 240;
  while (p < f.size()) {
    int code = static_cast<unsigned char>(f[p]);
    if (code == 255) {
      out.emplace_back(255, "");
      EXPECT_EQ(p + 1, f.size()) << "bytes after the end option";
      break;
    }
    int n = static_cast<unsigned char>(f[p + 1]);
    out.emplace_back(code, f.substr(p + 2, n));
    p += 2 + n;
  }
  return out;
}

std::vector<int> codes_of(const str& frame) {
  std::vector<int> out;
  for (auto& o : options_of(frame)) out.push_back(o.first);
  return out;
}

std::string value_of(const str& frame, int code) {
  for (auto& o : options_of(frame))
    if (o.first == code) return o.second;
  return "<none>";
}

std::string at(const str& frame, int offset, int n) { return std::string(frame.data() + offset, n); }

TEST_F(NetTest, DiscoverFrameCarriesTheDefaultOptions) {
  set_runtime_setting("mac", "001122334455", "R", 0);
  str id;
  str frame = dhcp_build_message(dhcp, kDhcpDiscover, id, str(), str());
  EXPECT_EQ(id.length(), 4);
  EXPECT_EQ(frame.length(), 360);
  EXPECT_EQ(at(frame, 0, 6), std::string(6, '\xff'));
  EXPECT_EQ(at(frame, 6, 6), bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(at(frame, 46, 4), std::string(id.data(), 4));
  EXPECT_EQ(at(frame, 26, 4), std::string(4, '\0'));  // source 0.0.0.0
  EXPECT_EQ(at(frame, 30, 4), std::string(4, '\xff'));
  EXPECT_EQ(ip_header_checksum(frame.substr(14, 20)), 0);
  EXPECT_EQ(codes_of(frame), (std::vector<int>{53, 55, 60, 12, 125, 255}));
  EXPECT_EQ(value_of(frame, 55), bytes({1, 3, 4, 6, 12, 15, 42, 43, 51, 66, 67, 120, 125, 132, 133}));
  EXPECT_EQ(value_of(frame, 12), "qelt456-334455");
  EXPECT_EQ(value_of(frame, 125), bytes({0, 0, 0x0d, 0xe9, 25, 1, 6}) + "02A3C5" + bytes({2, 6}) + "334455" +
                                      bytes({3, 7}) + "qelt456");
  // The same record keeps its id.
  str again = dhcp_build_message(dhcp, kDhcpDiscover, id, str(), str());
  EXPECT_EQ(at(again, 46, 4), at(frame, 46, 4));
}

TEST_F(NetTest, RequestDeclineRenewalAndInformOptions) {
  dhcp.leased = "192.168.1.20";
  dhcp.server_id = "192.168.1.1";
  struct {
    int type;
    const char* client;
    std::vector<int> codes;
  } cases[] = {
      {kDhcpRequest, "", {53, 50, 54, 55, 60, 125, 255}},
      {kDhcpDecline, "", {53, 50, 54, 255}},
      {kDhcpRequest, "192.168.1.20", {53, 55, 60, 125, 255}},
      {kDhcpInform, "10.0.0.5", {53, 55, 60, 125, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    str id;
    str frame = dhcp_build_message(dhcp, c.type, id, str(), c.client);
    EXPECT_EQ(codes_of(frame), c.codes);
    std::string ciaddr = std::string(c.client).empty() ? std::string(4, '\0') : std::string(ipv4_text_to_bytes(c.client).view());
    EXPECT_EQ(at(frame, 54, 4), ciaddr);
    EXPECT_EQ(at(frame, 26, 4), c.type == kDhcpInform ? ciaddr : std::string(4, '\0'));
  }
  str id;
  str request = dhcp_build_message(dhcp, kDhcpRequest, id, str(), str());
  EXPECT_EQ(value_of(request, 50), bytes({0xc0, 0xa8, 1, 0x14}));
  EXPECT_EQ(value_of(request, 54), bytes({0xc0, 0xa8, 1, 1}));
}

TEST_F(NetTest, HostNameFromTheCallerThePhoneNameOrTheMac) {
  str id;
  set_runtime_setting("mac", "0A1B2C", "R", 0);
  EXPECT_EQ(value_of(dhcp_build_message(dhcp, kDhcpDiscover, id, str(), str()), 12), "<none>");
  EXPECT_EQ(value_of(dhcp_build_message(dhcp, kDhcpDiscover, id, "offered", str()), 12), "offered");
  config("phone_name", "a-phone-name-of-20ch");
  EXPECT_EQ(value_of(dhcp_build_message(dhcp, kDhcpDiscover, id, str(), str()), 12), "a-phone-name-of-20ch");
}

TEST_F(NetTest, AddressTextAndOptionLookup) {
  EXPECT_EQ(std::string(ipv4_text_to_bytes("10.0.5").view()), bytes({10, 0, 5, 0}));
  EXPECT_EQ(std::string(ipv4_text_to_bytes("300.1.2.3").view()), bytes({44, 1, 2, 3}));
  EXPECT_EQ(std::string(ipv4_broadcast(ipv4_text_to_bytes("10.0.0.5"), ipv4_text_to_bytes("255.255.255.0")).view()),
            bytes({10, 0, 0, 255}));
  str options(bytes({99, 130, 83, 99, 0, 0, 54, 4, 10, 0, 0, 1, 255}).c_str(), 13);
  EXPECT_EQ(std::string(dhcp_option_value(54, options).view()), bytes({10, 0, 0, 1}));
  EXPECT_EQ(dhcp_option_value(3, options).length(), 0);
}

// ---- options read from answers ----

str options(const std::string& body) { return str((bytes({99, 130, 83, 99}) + body + "\xff").c_str(), static_cast<int>(body.size() + 5)); }

TEST_F(NetTest, OptionsAreReadOnlyWhenAccepted) {
  std::string body = bytes({1, 4, 255, 255, 255, 0, 3, 4, 10, 0, 0, 1, 6, 8, 10, 0, 0, 2, 10, 0, 0, 3}) +
                     bytes({15, 5}) + "t.lan" + bytes({51, 4, 0, 0, 0x0e, 0x10, 4, 4, 9, 9, 9, 9, 42, 4, 8, 8, 8, 8});
  dhcp_findings f;
  dhcp_parse_options(options(body), dhcp_acquire_codes(), f);
  EXPECT_STREQ(f.subnet_mask.c_str(), "255.255.255.0");
  EXPECT_STREQ(f.router.c_str(), "10.0.0.1");
  EXPECT_STREQ(f.dns_server1.c_str(), "10.0.0.2");
  EXPECT_STREQ(f.dns_server2.c_str(), "10.0.0.3");
  EXPECT_STREQ(f.domain.c_str(), "t.lan");
  EXPECT_STREQ(f.time_server.c_str(), "8.8.8.8");  // 42 wins over 4, either order
  EXPECT_EQ(f.lease, 3600u);
  // Without 6 in the accepted list the DNS servers are not read.
  list<unsigned char> without_dns;
  for (unsigned char c : dhcp_acquire_codes())
    if (c != 6) without_dns.push_back(c);
  dhcp_findings g;
  dhcp_parse_options(options(body), without_dns, g);
  EXPECT_EQ(g.dns_server1.length(), 0);
  // One DNS server; a truncated value reads as zeros, never beyond.
  dhcp_findings h;
  dhcp_parse_options(options(bytes({6, 4, 10, 0, 0, 9})), dhcp_acquire_codes(), h);
  EXPECT_STREQ(h.dns_server1.c_str(), "10.0.0.9");
  EXPECT_EQ(h.dns_server2.length(), 0);
  dhcp_findings t;
  dhcp_parse_options(str((bytes({99, 130, 83, 99, 3, 4, 10, 0})).c_str(), 8), dhcp_acquire_codes(), t);
  EXPECT_STREQ(t.router.c_str(), "10.0.0.0");
}

TEST_F(NetTest, SipServersByAddressOrName) {
  dhcp_findings a;
  dhcp_parse_options(options(bytes({120, 9, 1, 10, 0, 0, 1, 10, 0, 0, 2})), dhcp_acquire_codes(), a);
  EXPECT_STREQ(a.sip_servers.c_str(), "10.0.0.1 10.0.0.2");
  std::string names = bytes({0, 3}) + "sip" + bytes({1}) + "a" + bytes({3}) + "lan" + bytes({0, 3}) + "pbx" +
                      bytes({1}) + "b" + bytes({3}) + "lan" + bytes({0});
  dhcp_findings b;
  dhcp_parse_options(options(bytes({120, static_cast<int>(names.size())}) + names), dhcp_acquire_codes(), b);
  EXPECT_STREQ(b.sip_servers.c_str(), "sip.a.lan pbx.b.lan");
}

TEST_F(NetTest, CompressionPointersLeadOnlyBackwards) {
  // "lan" at offset 4, then a name pointing back to it, one pointing at
  // itself and one pointing forward.
  str opts((bytes({99, 130, 83, 99, 3}) + "lan" + bytes({0, 0xc0, 4, 0xc0, 11, 0xc0, 15, 0})).c_str(), 16);
  str name;
  int next = 0;
  ASSERT_TRUE(dhcp_decode_name(opts, 9, name, next));
  EXPECT_STREQ(name.c_str(), "lan");
  EXPECT_EQ(next, 11);
  EXPECT_FALSE(dhcp_decode_name(opts, 11, name, next));  // loops on itself
  EXPECT_FALSE(dhcp_decode_name(opts, 13, name, next));  // forward
  // A chain of backward pointers is cut after a few jumps.
  std::string chain = bytes({99, 130, 83, 99, 0});
  for (int i = 0; i < 20; ++i) chain += bytes({0xc0, static_cast<int>(chain.size()) - 2 + (i == 0 ? 1 : 0)});
  str c(chain.c_str(), static_cast<int>(chain.size()));
  EXPECT_FALSE(dhcp_decode_name(c, c.length() - 2, name, next));
}

TEST_F(NetTest, GatewayParametersOfOption125) {
  write_host_file("/qeltconfig/param_map.org",
                  "header Device.GatewayInfo.SerialNumber\nstring:Device.GatewayInfo.ManufacturerOUI!=\n"
                  "string:Device.GatewayInfo.SerialNumber!=\n");
  std::string v125 = bytes({0, 0, 0x0d, 0xe9, 0, 4, 6}) + "00A0B1" + bytes({5, 5}) + "S\nX=1" + bytes({7, 1}) + "x";
  dhcp_findings f;
  dhcp_parse_options(options(bytes({125, static_cast<int>(v125.size())}) + v125), dhcp_acquire_codes(), f);
  // The first line is never a parameter line; a value with a line break
  // is refused so it cannot add lines to the map.
  EXPECT_EQ(read_host_file("/qeltconfig/param_map.xml"),
            "header Device.GatewayInfo.SerialNumber\nstring:Device.GatewayInfo.ManufacturerOUI!=00A0B1\n"
            "string:Device.GatewayInfo.SerialNumber!=\n");
  str map = "only one line";
  EXPECT_FALSE(tr69_set_line_content("x", "string:x!=1\n", map));
  str first = "Device.GatewayInfo.ProductClass\nother\n";
  EXPECT_FALSE(tr69_set_line_content("Device.GatewayInfo.ProductClass", "y\n", first));
}

dhcp_findings network_findings() {
  dhcp_findings f;
  f.subnet_mask = "255.255.255.0";
  f.router = "10.0.0.1";
  f.dns_server1 = "10.0.0.2";
  f.dns_server2 = "10.0.0.3";
  f.sip_servers = "pbx.lan";
  f.domain = "lan";
  f.cert_part[0] = "qelt456";
  f.cert_part[1] = "https";
  f.cert_part[2] = "certs.lan";
  f.cert_part[3] = "8443";
  f.cert_part[4] = "/enrol";
  return f;
}

TEST_F(NetTest, NetworkFindingsRespectTheIgnoreListAndAreChecked) {
  config("ignore_dhcp_findings", "vlan_id sip_proxy");
  config("netmask", "255.0.0.0");
  dhcp.leased = "10.0.0.50";
  dhcp_findings f = network_findings();
  f.domain = "evil\r\n<x>";
  dhcp_apply_network(f, dhcp.leased);
  EXPECT_STREQ(get_setting("ip_adr", true).c_str(), "10.0.0.50");
  EXPECT_STREQ(get_setting("netmask", true).c_str(), "255.255.255.0");
  EXPECT_STREQ(get_setting("dns_server2", true).c_str(), "10.0.0.3");
  EXPECT_EQ(get_setting("sip_proxy", true).length(), 0);
  EXPECT_EQ(get_setting("dns_domain", true).length(), 0);  // control characters refused
  // Not opted in: no certificate service even from https.
  EXPECT_EQ(get_setting("cert_provisioning_service", true).length(), 0);
}

TEST_F(NetTest, CertificateServiceOnlyFromAnOptedInHttpsSource) {
  struct {
    const char* scheme;
    const char* opt_in;
    const char* expected;
  } cases[] = {{"https", "on", "https://certs.lan:8443/enrol"}, {"http", "on", ""}, {"https", "off", ""}};
  for (const auto& c : cases) {
    settings_table().clear();
    config("accept_dhcp_cert_provisioning", c.opt_in);
    dhcp_findings f = network_findings();
    f.cert_part[1] = c.scheme;
    dhcp_apply_network(f, dhcp.leased);
    EXPECT_STREQ(get_setting("cert_provisioning_service", true).c_str(), c.expected) << c.scheme << c.opt_in;
  }
}

TEST_F(NetTest, RenewalUpdatesGatewayDnsAndNtp) {
  dhcp.leased = "10.0.0.50";
  dhcp_apply_network(network_findings(), dhcp.leased);
  dhcp_findings renewed = network_findings();
  renewed.router = "10.0.0.254";
  renewed.dns_server1 = "10.0.0.53";
  renewed.time_server = "10.0.0.123";
  renewed.domain = "other";
  dhcp_apply_network(renewed, dhcp.leased);  // a later answer changes nothing set before
  EXPECT_STREQ(get_setting("gateway", true).c_str(), "10.0.0.1");
  dhcp_apply_renewal(renewed);
  EXPECT_STREQ(get_setting("gateway", true).c_str(), "10.0.0.254");
  EXPECT_STREQ(get_setting("dns_server1", true).c_str(), "10.0.0.53");
  EXPECT_STREQ(get_setting("ntp_server", true).c_str(), "10.0.0.123");
  EXPECT_STREQ(get_setting("dns_domain", true).c_str(), "lan");
  EXPECT_NE(read_host_file("/tmp/network.xml").find("<gateway perm=\"RW\">10.0.0.254</gateway>"), std::string::npos);
}

TEST_F(NetTest, VlanFindingsChangeTheStoredVlanAndRestart) {
  struct {
    const char* stored_id;
    const char* offered;
    const char* ignore;
    int exit_status;
    const char* id_after;
    const char* qos_after;
  } cases[] = {
      {"20", "0", "", 1, "", ""},         // id 0: both cleared
      {"", "4095", "", -1000, "", "5"},   // out of range reads as 0: no change
      {"20", "20", "", -1000, "20", "5"}, // same id, no priority offered
      {"", "30", "", 1, "30", "5"},
      {"", "30", "vlan_id", -1000, "", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    g_last_exit_status = -1000;
    config("vlan_id", c.stored_id);
    config("vlan_qos", "5");
    config("ignore_dhcp_findings", c.ignore);
    dhcp_findings f;
    f.vendor_vlan_id = c.offered;
    dhcp_apply_update_vlan(f);
    EXPECT_EQ(g_last_exit_status, c.exit_status);
    EXPECT_STREQ(get_setting("vlan_id").c_str(), c.id_after);
    EXPECT_STREQ(get_setting("vlan_qos").c_str(), c.qos_after);
  }
  EXPECT_EQ(lcd_row_text(4).left(10), str("VLAN QOS: "));
}

}  // namespace
