// lid's network services against real peers in network namespaces.

#include "core/clock.h"
#include "lid/ipv4_check.h"
#include "netns_fixture.h"

namespace {

// The lease comes from a running dnsmasq, but the wait for T1 is skipped by moving lid's clock by
// hand.
TEST_F(NetnsTest, LeaseFromDnsmasqGivesNetworkXmlAndRenewsAtT1) {
  config("ipv4_conflict_detection", "off");
  start_dnsmasq("10.33.0.50,10.33.0.59,255.255.255.0,2m");
  ASSERT_TRUE(dhcp_start(dhcp));
  str address = get_setting("ip_adr", true);
  // The pool runs from .50 to .59, so this prefix fits whichever address the server picks.
  ASSERT_TRUE(address.starts_with("10.33.0.5")) << address.c_str();
  EXPECT_STREQ(interface_address("eth0").c_str(), address.c_str());
  // An ARP reply seen from the server's side shows that the address works on the wire, not only in
  // the settings.
  EXPECT_EQ(in_server("arping -c 1 -w 3 -I srv0 " + std::string(address.c_str())), 0);
  // This call writes the runtime settings to network.xml, which is read next.
  lpcp_info();
  std::string xml = read_host_file("/tmp/network.xml");
  for (const std::string& e : {"<ip_adr perm=\"RW\">" + std::string(address.c_str()) + "</ip_adr>",
                               std::string("<netmask perm=\"RW\">255.255.255.0</netmask>"),
                               std::string("<gateway perm=\"RW\">10.33.0.1</gateway>"),
                               std::string("<dns_server1 perm=\"RW\">10.33.0.53</dns_server1>"),
                               std::string("<dns_server2 perm=\"RW\">10.33.0.54</dns_server2>"),
                               std::string("<dns_domain perm=\"RW\">lab.test</dns_domain>"),
                               std::string("<ntp_server perm=\"RW\">10.33.0.123</ntp_server>")})
    EXPECT_NE(xml.find(e), std::string::npos) << e << "\n" << xml;
  // t1 is half of the 120-second lease; the renewal goes to the server by
  // UDP and its ACK re-arms the timers.
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 60 * 1000, 5000);
  // From here time moves only by hand. Going 10 ms past the 60 seconds makes T1 due, and the loop
  // below then runs the due timers, which sends the renewal.
  clock_set_manual(true);
  clock_advance_ms(60 * 1000 + 10);
  while (lid::timeout::first_due(lid::TickTime::now())) lid::timeout::next();
  ASSERT_TRUE(serve_port68(3000));
  // The clock has stood still since the advance, so T1 can be near 60 seconds again only if the
  // ACK started it anew.
  EXPECT_NEAR(dhcp.t1.remaining_ms(), 60 * 1000, 4000);
  // The clock is shared state and has to run by itself again for whatever follows.
  clock_set_manual(false);
  EXPECT_EQ(dhcp.state, dhcp_state::bound);
  EXPECT_TRUE(log_has("dnsmasq.log", "DHCPACK(srv0) " + std::string(address.c_str())));
  std::string log = read_host_file("/dnsmasq.log");
  EXPECT_NE(log.find("DHCPREQUEST(srv0) " + std::string(address.c_str()) + " " + mac_text()), std::string::npos);
}

// The first server leases from .50 to .60 and the second from .70 to .80. The ranges don't
// overlap, so the held address is sure to be outside the new one.
TEST_F(NetnsTest, NakToARenewalAsksPhoneappToRestart) {
  config("ipv4_conflict_detection", "off");
  connect();
  start_dnsmasq("10.33.0.50,10.33.0.60,255.255.255.0,2m");
  ASSERT_TRUE(dhcp_start(dhcp));
  dhcp.bound = true;
  // The server no longer hands out that range: it refuses the renewal.
  stop_peers();
  // A log file of its own ensures that the DHCPNAK found below comes from this second server.
  start_dnsmasq("10.33.0.70,10.33.0.80,255.255.255.0,2m", {}, "dnsmasq2.log");
  // The renewal is sent directly, without waiting for T1.
  dhcp_transmit(dhcp);
  ASSERT_TRUE(serve_port68(3000));
  EXPECT_EQ(dhcp.state, dhcp_state::stopped);
  EXPECT_TRUE(log_has("dnsmasq2.log", "DHCPNAK"));
  ASSERT_TRUE(wait_message("RESTART_REQUEST"));
}

TEST_F(NetnsTest, AddressInUseIsDeclined) {
  // Another station answers ARP for the address the server reserves for
  // the phone; after the decline the server offers one it finds free.
  add_station("10.33.0.50");
  // The reservation ties the phone's MAC to the address that the station already holds, so the
  // conflict does not depend on which address the server would choose.
  start_dnsmasq("10.33.0.50,10.33.0.60,255.255.255.0,2m", {"--dhcp-host=" + mac_text() + ",10.33.0.50"});
  config("ipv4_conflict_detection", "detect_only");
  ASSERT_TRUE(dhcp_start(dhcp));
  EXPECT_TRUE(log_has("dnsmasq.log", "DHCPDECLINE(br0) 10.33.0.50"));
  // The declined offer is counted in nak_count, although the server sent no NAK.
  EXPECT_EQ(dhcp.nak_count, 1);
  str address = get_setting("ip_adr", true);
  EXPECT_TRUE(address.starts_with("10.33.0.") && !(address == "10.33.0.50")) << address.c_str();
  EXPECT_TRUE(logged("IPv4Monitor: Device eth0, IP 10.33.0.50, State detect conflict, Remote "));
}

TEST_F(NetnsTest, StaticAddressInConflictIsMarkedForPhoneapp) {
  config("dhcp", "off");
  config("ip_adr", "10.33.0.1");
  config("netmask", "255.255.255.0");
  // The user lets the phone go on with the key 'g'.
  static lid::timeout press;
  // dhcp_start does not return until the conflict is dealt with, so the key press has to come from
  // a timer that fires while it waits. The flag and the character together stand for one key.
  press.start(2500, [](uint32_t, uint32_t) {
    key_flag = true;
    key_flag_char = 'g';
  }, 0, 0);
  EXPECT_FALSE(dhcp_start(dhcp));
  EXPECT_EQ(read_host_file("/tmp/ipv4_conflict_mode.bin"), "true");
  // The address in conflict was not put on the interface, which has another one than the
  // configured 10.33.0.1.
  EXPECT_STREQ(interface_address("eth0").c_str(), "192.0.2.77");
  // -1000 marks that no exit was asked for: the conflict does not end lid.
  EXPECT_EQ(g_last_exit_status, -1000);
}

TEST_F(NetnsTest, HostapdAcceptsTheRightMd5PasswordOnly) {
  write_host_file("/eap_user", "\"alice\" MD5 \"correct horse\"\n");
  write_host_file("/hostapd.conf", "interface=srv0\ndriver=wired\nieee8021x=1\neapol_version=1\neap_server=1\n"
                                   "eap_user_file=" + path("/eap_user") + "\nlogger_stdout=-1\nlogger_stdout_level=1\n");
  run_peer({"hostapd", "-d", path("/hostapd.conf")}, "hostapd.log");
  // hostapd must have its interface up before the phone's first frame, or nobody would be there to
  // answer it.
  ASSERT_TRUE(log_has("hostapd.log", "srv0: interface state"));
  eapol_open_socket("eth0");
  eapol_socket& s = eapol_global_socket();
  ASSERT_GE(s.fd, 0);
  EXPECT_TRUE(dot1x_authenticate(s, "alice", "correct horse"));
  EXPECT_TRUE(log_has("hostapd.log", "CTRL-EVENT-EAP-SUCCESS"));
  // A wrong password: one exchange ends in an EAP Failure.
  s.password = "wrong";
  // The first login left the socket in its final state. Putting it back lets eapol_send_start
  // begin a new exchange with the changed password.
  s.state = eapol_socket::kNothingSent;
  eapol_send_start(s);
  // At most four frames are taken, so an exchange without a Failure ends in the check below and
  // not in an endless loop.
  for (int i = 0; i < 4 && s.state != eapol_socket::kFailure; ++i) eapol_receive(s);
  EXPECT_EQ(s.state, eapol_socket::kFailure);
  EXPECT_TRUE(log_has("hostapd.log", "CTRL-EVENT-EAP-FAILURE"));
}

TEST_F(NetnsTest, LldpdVoicePolicyIsStoredAndMakesTheVlanDevice) {
  // A trial VLAN device tells whether the kernel can make one at all. The end of the test expects
  // a different outcome for each case.
  bool kernel_vlan = in_server("ip link add link srv0 name vcheck type vlan id 9") == 0;
  write_host_file("/lldpd.conf",
                  "configure lldp tx-interval 1\n"
                  "configure med policy application voice tagged vlan 5 priority voice dscp 46\n");
  run_peer({"lldpd", "-d", "-M", "4", "-I", "srv0", "-u", path("/lldpd.sock"), "-O", path("/lldpd.conf")},
           "lldpd.log");
  lldp_open_socket("eth0");
  ASSERT_GE(lldp_fd(), 0);
  lldp_send_advertisement(lldp_global_socket());
  // Frames are served until the policy makes lid set an exit status; -1000 means none yet. The
  // count bounds the wait if no policy arrives.
  for (int i = 0; i < 100 && g_last_exit_status == -1000; ++i) serve_link(50);
  ASSERT_EQ(g_last_exit_status, 1);  // a new policy restarts the phone
  // The three values come back from the stored settings. The "voice" priority of the policy is
  // stored as number 5, which only by chance equals the VLAN id here.
  int vlan = 0, priority = 0, dscp = 0;
  ASSERT_TRUE(lldp_load_settings(vlan, priority, dscp));
  EXPECT_EQ(vlan, 5);
  EXPECT_EQ(priority, 5);
  EXPECT_EQ(dscp, 46);
  // lldpd heard the phone's advertisement.
  lldp_send_advertisement(lldp_global_socket());
  bool heard = false;
  // lldpd takes a moment to list a neighbour, so it is asked up to 40 times, 100 ms apart.
  for (int i = 0; i < 40 && !heard; ++i) {
    heard = in_server("sh -c 'lldpcli -u " + path("/lldpd.sock") + " show neighbors | grep -q qelt456'") == 0;
    if (!heard) usleep(100 * 1000);
  }
  EXPECT_TRUE(heard);
  // The next start sets the stored VLAN up.
  setup_vlan_interface();
  // The name is built from the device and the VLAN id, eth0 and 5, and is set even where the
  // kernel could not make the device.
  EXPECT_STREQ(network_device.c_str(), "eth0.5");
  if (kernel_vlan) {
    EXPECT_EQ(netns_shell("ip -n " + phone_ns_ + " link show eth0.5 up"), 0);
  } else {
    EXPECT_TRUE(logged("VLAN: cannot add eth0.5"));
    std::printf("note: this kernel has no 802.1Q; eth0.5 could not be made\n");
  }
}

TEST_F(NetnsTest, IcmpErrorsAndCaptureReachPhoneapp) {
  connect();
  set_accept_redirects();
  ASSERT_GE(icmp_fd(), 0);
  // The phone gets an address in the server's subnet, so the datagram below needs no gateway.
  dhcp_configure_interface("10.33.0.9", "255.255.255.0", "0.0.0.0", "eth0");
  udp sip;
  ASSERT_TRUE(sip.set_port(0, str(), 0, str()));
  // Port 0 let the system choose the port, so the ICMP side has to be told the real one before the
  // send. It is by this port that the error is reported under the name SIP.
  set_icmp_sip_port(sip.local_port());
  ASSERT_EQ(pcap_open_socket(), 0);
  sip.set_destination(9, "10.33.0.1");  // nobody listens there
  ASSERT_TRUE(sip.send("hello"));
  for (int i = 0; i < 100 && fake.count("TUNNEL UDP ICMP") == 0; ++i) {
    fd_set set;
    FD_ZERO(&set);
    int highest = -1;
    // select overwrites the sets, and on Linux the time left too, so both are built anew on each
    // pass. With 20 ms a pass, 100 passes wait about two seconds at most.
    icmp_add_to_read_set(set, highest);
    pcap_add_to_read_set(set, highest);
    timeval tv = {0, 20 * 1000};
    if (select(highest + 1, &set, nullptr, nullptr, &tv) > 0) {
      icmp_receive(set);
      pcap_receive(set);
    }
    // lid's main loop does not run here, so the queued messages are flushed by hand before the
    // fake reads them.
    lpcp_socket().flush(str());
    fake.poll(0);
  }
  std::string seen;
  for (const std::string& m : fake.messages()) seen += fake_phoneapp::first_line(m) + "\n";
  ASSERT_EQ(fake.count("TUNNEL UDP ICMP"), 1) << seen;
  std::string m = fake.starting_with("TUNNEL UDP ICMP")[0];
  EXPECT_EQ(fake_phoneapp::header(m, "Name"), "SIP");
  EXPECT_EQ(fake_phoneapp::header(m, "Remote"), "10.33.0.1:9");
  // The body is the ICMP type and code: 3 3 is destination unreachable, port unreachable.
  EXPECT_EQ(fake_phoneapp::body(m), "3 3");
  // The capture may see other frames as well, so only a lower bound holds.
  EXPECT_GE(fake.count("PCAP PDU"), 1);
  pcap_close_socket();
}

TEST_F(NetnsTest, StaticAddressAsksForTheRestWithDhcpInform) {
  config("dhcp", "off");
  config("ip_adr", "10.33.0.9");
  config("netmask", "255.255.255.0");
  config("ipv4_conflict_detection", "off");
  // No gateway and no DNS server in the configuration: the DHCPINFORM
  // asks for them too, and its answer fills them in.
  config("dhcp_options_on_inform", "3 6 43 120 125");
  // A "static" range hands out no addresses from a pool, so the server is there only to answer the
  // DHCPINFORM.
  start_dnsmasq("10.33.0.0,static,255.255.255.0",
                {"--dhcp-option=option:sip-server,10.33.0.5", "--dhcp-option=option:router,10.33.0.1",
                 "--dhcp-option=option:dns-server,10.33.0.53"});
  ASSERT_TRUE(dhcp_start(dhcp));
  EXPECT_STREQ(interface_address("eth0").c_str(), "10.33.0.9");
  // phoneapp waits while the DHCPINFORM runs, and no longer once answered.
  EXPECT_TRUE(dhcp_inform_pending(dhcp));
  ASSERT_TRUE(serve_port68(3000));
  EXPECT_FALSE(dhcp_inform_pending(dhcp));
  EXPECT_TRUE(log_has("dnsmasq.log", "DHCPINFORM(srv0) 10.33.0.9"));
  EXPECT_STREQ(get_setting("sip_proxy", true).c_str(), "10.33.0.5");
  // The answer adds what was missing but does not replace the configured address.
  EXPECT_STREQ(get_setting("ip_adr", true).c_str(), "10.33.0.9");
  EXPECT_STREQ(get_setting("gateway", true).c_str(), "10.33.0.1");
  EXPECT_STREQ(get_setting("dns_server1", true).c_str(), "10.33.0.53");
}

}  // namespace
