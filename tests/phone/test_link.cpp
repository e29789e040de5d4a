// The LPCP link with the fake lid: start-up sequence, one connection at a
// time, reconnection, and the dispatcher's routing.

#include "phone/dispatch.h"
#include "settings/language.h"
#include "phone_fixture.h"
#include "support/framer_cases.h"

namespace {

list<str> start_lines(const fake_lid& lid) {
  list<str> out;
  for (const str& m : lid.messages()) out.push_back(fake_lid::start_line(m));
  return out;
}

}  // namespace

TEST_F(phone_link, StartUpSendsTunnelsVersionAndInitDoneFromCseqOne) {
  connect_and_start();
  // Stops here when no phone object exists, because the_phone is dereferenced at the end of the
  // test.
  ASSERT_NE(the_phone, nullptr);
  // The tail of the start-up, in order, with rising CSeq values from 1.
  list<str> lines = start_lines(lid_);
  // Start lines alone do not tell the four tunnels apart, so the Name and Port checks further down
  // settle which is which. The order is NTP, TR69, FLASH_MASTER_POLICY, SNMP.
  const char* expected_tail[] = {"TUNNEL UDP SETUP LPCP/1.1", "TUNNEL TCP SETUP LPCP/1.1", "TUNNEL TCP SETUP LPCP/1.1",
                                 "TUNNEL UDP SETUP LPCP/1.1", "GET_UBOOT_VERSION LPCP/1.1",
                                 "PHONE INIT DONE LPCP/1.1"};
  // The stored settings are applied after it, so find its end first.
  int n = 0;
  while (n < lid_.count() && fake_lid::start_line(lid_.message(n)) != "PHONE INIT DONE LPCP/1.1") ++n;
  // The loop ends with n equal to the count when PHONE INIT DONE never came, and this catches that
  // case before n is used as an index.
  ASSERT_LT(n, lid_.count());
  // n now stands one past PHONE INIT DONE, so the six messages of the tail are n - 6 to n - 1.
  ++n;
  // With fewer than six messages, n - 6 would be a negative index.
  ASSERT_GE(n, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fake_lid::start_line(lid_.message(n - 6 + i)), expected_tail[i]) << i;
  EXPECT_EQ(fake_lid::header(lid_.message(n - 6), "Name"), "NTP");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 5), "Name"), "TR69");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 5), "Port"), "7547");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 4), "Name"), "FLASH_MASTER_POLICY");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 4), "Port"), "843");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 3), "Name"), "SNMP");
  EXPECT_EQ(fake_lid::header(lid_.message(n - 3), "Port"), "161");
  // Runs over the whole record, including the requests that apply stored settings after the tail.
  // Message i has to carry i + 1, so a skipped or repeated number fails at the first place it
  // occurs.
  for (int i = 0; i < lid_.count(); ++i) EXPECT_EQ(fake_lid::header(lid_.message(i), "CSeq").to_int(0), i + 1) << i;
  // The tunnel set-up is byte-exact: Name, Port, CSeq and the empty line.
  EXPECT_EQ(lid_.message(n - 5), str::format("TUNNEL TCP SETUP LPCP/1.1\r\nName: TR69\r\nPort: 7547\r\nCSeq: %d\r\n\r\n",
                                             n - 4));
  EXPECT_EQ(the_phone->vendor(), "QELT");
}

namespace {

struct dns_result {
  bool done = false;
};

// The first pointer is the address handed to request_dns, so that dns_result has to stay alive
// until the answer has been delivered.
void on_resolved(void* first, void*) { static_cast<dns_result*>(first)->done = true; }

}  // namespace

// Names are resolved through lid's tunnel "DNS": it is set up before
// anything may ask for a name, queries leave through it and its answers
// reach the resolver. (The resolver had no servers and no tunnel: no name
// was ever resolved.)
TEST_F(phone_link, NamesAreResolvedThroughLidsDnsTunnel) {
  // Written before the link comes up, so that the server is among the settings the phone starts
  // with. The Remote header of the query below shows it was taken.
  write_root_file("/qeltconfig/config.xml",
                  str("<phone-settings e=\"2\"><dns_server1 perm=\"\">192.0.2.53</dns_server1></phone-settings>"));
  connect_and_start();
  int setup = -1, first_pdu = -1;
  for (int i = 0; i < lid_.count(); ++i) {
    const str m = lid_.message(i);
    if (fake_lid::header(m, "Name") != "DNS") continue;
    // The test for a negative index keeps the first match: later set-ups or queries do not move
    // it, and -1 still means that none was seen.
    if (fake_lid::start_line(m) == "TUNNEL UDP SETUP LPCP/1.1" && setup < 0) setup = i;
    if (fake_lid::start_line(m) == "TUNNEL UDP PDU LPCP/1.1" && first_pdu < 0) first_pdu = i;
  }
  ASSERT_GE(setup, 0);
  EXPECT_EQ(fake_lid::header(lid_.message(setup), "Port"), "0");
  // Start-up need not have asked for a name. The order is compared when a query was recorded and
  // is left alone otherwise.
  if (first_pdu >= 0) {
    EXPECT_LT(setup, first_pdu);
  }

  // Drops the start-up messages, so that the query found next belongs to the request made here.
  lid_.clear();
  dns_result result;
  the_phone->dns.request_dns(str("test"), str("pbx.example.net"), kDnsA, on_resolved, &result, nullptr);
  ASSERT_TRUE(until([&] { return !lid_.find("TUNNEL UDP PDU").empty(); }));
  const str query_message = lid_.find("TUNNEL UDP PDU");
  EXPECT_EQ(fake_lid::header(query_message, "Name"), "DNS");
  EXPECT_EQ(fake_lid::header(query_message, "Remote"), "192.0.2.53:53");
  const str query = message_body(query_message);
  // The answer is assembled from the first 2 bytes of the query and everything after its first 12,
  // the size of a DNS header, so a shorter query could not be used.
  ASSERT_GE(query.length(), 12);
  // The answer: the query with the response bits and one A record.
  str answer = query.left(2) + str("\x81\x80\x00\x01\x00\x01\x00\x00\x00\x00", 10) + query.substr(12) +
               str("\xc0\x0c\x00\x01\x00\x01\x00\x00\x01\x2c\x00\x04\xc0\x00\x02\x07", 16);
  inject(str::format("TUNNEL UDP PDU LPCP/1.1\r\nName: DNS\r\nHost: 192.0.2.53:53\r\nCSeq: 9\r\nContent-Length: %d\r\n\r\n",
                     answer.length()) +
         answer);
  ASSERT_TRUE(until([&] { return result.done; }));
  str cached;
  // The callback reports only that the request is done, so the address itself is read back from
  // the resolver's cache.
  EXPECT_TRUE(the_phone->dns.lookup_cache(str("pbx.example.net"), kDnsA, cached));
  EXPECT_TRUE(cached.contains(str("192.0.2.7"), true)) << cached.c_str();

  // A server changed while the phone runs is asked from the next query on.
  the_phone->set.set_value(sid::dns_server1, str("192.0.2.54"));
  lid_.clear();
  dns_result second;
  // Asks for a name not used before, so that the answer cached above cannot take the place of a
  // query. Without a query there would be no Remote header to check.
  the_phone->dns.request_dns(str("test"), str("other.example.net"), kDnsA, on_resolved, &second, nullptr);
  ASSERT_TRUE(until([&] { return !lid_.find("TUNNEL UDP PDU").empty(); }));
  EXPECT_EQ(fake_lid::header(lid_.find("TUNNEL UDP PDU"), "Remote"), "192.0.2.54:53");
}

TEST_F(phone_link, UbootVersionReplyIsStoredOnlyWhenItSucceeded) {
  // Set before connecting, because GET_UBOOT_VERSION is part of the start-up sequence and would
  // otherwise be asked before the answer is in place.
  lid_.set_answer("GET_UBOOT_VERSION", "UBoot-Version: 2024.1\r\n");
  connect_and_start();
  ASSERT_TRUE(until([] { return the_phone->set.get_value(sid::uboot_version) == "2024.1"; }));

  // A failed reply carries nothing to keep.
  inject(str("LPCP/1.1 500 Failed\r\nCSeq: ") + uboot_version_cseq + "\r\nUBoot-Version: bogus\r\n\r\n");
  // Something that must not happen cannot be waited for with a condition, so the phone is given
  // time to handle the reply before the value is checked.
  settle();
  EXPECT_EQ(the_phone->set.get_value(sid::uboot_version), "2024.1");
}

TEST_F(phone_link, SecondClientIsRefusedAndReconnectStartsAgain) {
  connect_and_start();
  phone* first = the_phone;

  fake_lid second;
  // The refusal is not visible in connect(), which succeeds. It shows afterwards, when the phone
  // closes the connection without having written a message to it.
  ASSERT_TRUE(second.connect(port_));
  ASSERT_TRUE(run_until(second, step, [&] { return second.peer_closed(); }));
  EXPECT_EQ(second.count(), 0);
  // The same pointer as before shows that the second client did not replace the running phone
  // object.
  EXPECT_EQ(the_phone, first);

  // lid drops the link: the phone object goes, timers run again.
  lid_.close();
  ASSERT_TRUE(until([] { return the_phone == nullptr; }));
  EXPECT_FALSE(timeout::blocked());

  fake_lid again;
  ASSERT_TRUE(again.connect(port_));
  ASSERT_TRUE(run_until(again, step, [&] { return !again.find("PHONE INIT DONE").empty(); }));
  // The new phone counts from 1 again. The counter belongs to the phone object and does not carry
  // on from the earlier link.
  EXPECT_EQ(fake_lid::header(again.message(0), "CSeq"), "1");
  ASSERT_NE(the_phone, nullptr);
  EXPECT_TRUE(the_phone->lpcp_buffer.empty());
}

TEST_F(phone_link, EthernetNotificationIsSentBackUnchanged) {
  connect_and_start();
  str off = "ETHERNET OFF LPCP/1.1\r\nTime: 12\r\nCSeq: 7\r\n\r\n";
  inject(off);
  ASSERT_TRUE(until([&] { return lid_.count() >= 1; }));
  // Comparing the whole text also covers the CSeq: the echo returns lid's 7 and does not put a
  // number of the phone's own in its place.
  EXPECT_EQ(lid_.message(0), off);
}

TEST_F(phone_link, FramingAcrossReadsAndHeaderForms) {
  connect_and_start();
  // Two messages in one read, the second preceded by CR LF; a body with
  // the short length header; a block ended by LF LF; a message split over
  // two reads. Each LOG line lands in the log.
  log_set_level(9);
  log_clear();
  // The CR LF after "first" lies outside the five bytes its length header announces. It has to be
  // skipped before the next start line, or the second LOG would not be recognised.
  inject(
      "LOG LPCP/1.1\r\nLevel: 1\r\nl: 5\r\n\r\nfirst\r\nLOG LPCP/1.1\r\nLevel: 1\r\nContent-Length: 6\r\n\r\n"
      "second");
  inject("LLDP PARAMS LPCP/1.1\nDSCP: 46\n\n");
  inject("LOG LPCP/1.1\r\nLevel: 1\r\nContent-Length: 5\r\n\r\nth");
  // Lets the phone read "th" on its own. Without the pause both writes could arrive in one read,
  // and the split body would go untested.
  settle();
  inject("ird");
  // "third" completes the last message injected, so once it is logged the earlier ones have been
  // handled as well.
  ASSERT_TRUE(until([] {
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains("third")) return true;
    return false;
  }));
  // Counts lines, not messages: a LOG printed twice would give more than three, and one lost to
  // wrong framing would give fewer.
  int found = 0;
  for (int i = 0; i < log_line_count(); ++i) {
    str line = log_get_line(i);
    if (line.contains("LID: first") || line.contains("LID: second") || line.contains("LID: third")) ++found;
  }
  EXPECT_EQ(found, 3);
  EXPECT_EQ(the_phone->lldp_dscp, "46");
  // The DSCP reported through LLDP is also the value codec_tos() returns.
  EXPECT_EQ(the_phone->codec_tos(), "46");
  EXPECT_TRUE(the_phone->lpcp_buffer.empty());
}

TEST_F(phone_link, LogLineOfLidAboveTheLevelIsNotPrinted) {
  connect_and_start();
  log_set_level(8);
  log_clear();
  // Level 9 against a log level of 8 is one step too high, the nearest case that has to be
  // dropped.
  inject("LOG LPCP/1.1\r\nLevel: 9\r\nContent-Length: 5\r\n\r\nquiet");
  settle();
  for (int i = 0; i < log_line_count(); ++i) EXPECT_FALSE(log_get_line(i).contains("quiet"));
}

TEST_F(phone_link, SocketPolicyRequestIsAnsweredAndClosed) {
  connect_and_start();
  // The terminating zero byte is part of the request. It is appended with an explicit count and is
  // included in Content-Length: 22 characters and the zero make 23.
  str request = str("<policy-file-request/>") + str('\0', 1);
  inject(str::format("TUNNEL TCP PDU LPCP/1.1\r\nName: FLASH_MASTER_POLICY 2\r\nContent-Length: %d\r\n\r\n",
                     request.length()) +
         request);
  // Two messages are due, and their order matters: first the PDU with the policy, then the close
  // of the same tunnel.
  ASSERT_TRUE(until([&] { return lid_.count() >= 2; }));
  str pdu = lid_.message(0);
  EXPECT_EQ(fake_lid::start_line(pdu), "TUNNEL TCP PDU LPCP/1.1");
  // The tunnel was set up as FLASH_MASTER_POLICY, while this request came from
  // "FLASH_MASTER_POLICY 2". Answer and close both have to repeat the full name, number included.
  EXPECT_EQ(fake_lid::header(pdu, "Name"), "FLASH_MASTER_POLICY 2");
  str body = message_body(pdu);
  EXPECT_EQ(fake_lid::header(pdu, "Content-Length").to_int(0), body.length());
  EXPECT_TRUE(body.contains("to-ports=\"1800\""));
  EXPECT_TRUE(body.starts_with("<?xml version=\"1.0\"?>\r\n"));
  // The close is compared byte for byte except for its CSeq, which is taken from the message
  // itself and so fits whatever number it was given.
  EXPECT_EQ(lid_.message(1), str::format("TUNNEL TCP CLOSE LPCP/1.1\r\nName: FLASH_MASTER_POLICY 2\r\n"
                                         "Content-Length: 0\r\nCSeq: %s\r\n\r\n",
                                         fake_lid::header(lid_.message(1), "CSeq").c_str()));
}

TEST_F(phone_link, RoutesPortStatusExpansionModulesPagingAndRtpTimeout) {
  connect_and_start();
  log_set_level(9);
  log_clear();
  gui_object& gui = the_phone->gui;
  // The list alternates between a text's key and the text. Speed 100 with HalfFull 1 selects
  // advanced_100half, and Link 1 or 0 selects the connected or not connected text.
  set_web_text(list<str>{"advanced_100half", "100 half", "sysinfo_ethernet_connected", "linked",
                         "sysinfo_ethernet_not_connected", "no link"});
  // A marker that no report would produce. Finding it unchanged later proves that the speed text
  // was not written, not even with an empty value.
  gui.web_status_component().pc_port_speed_text = "before";
  // Phy 0 feeds the LAN port fields and Phy 1 the PC port fields. The second RODA_EK_VER has no
  // Keypads header and must leave the 1.7 and the 2 of the first in place.
  inject("ETHERNET PROPERTIES LPCP/1.1\r\nPhy: 0\r\nLink: 1\r\nSpeed: 100\r\nHalfFull: 1\r\n\r\n"
         "ETHERNET PROPERTIES LPCP/1.1\r\nPhy: 1\r\nLink: 0\r\nSpeed: 0\r\nHalfFull: 1\r\n\r\n"
         "RODA_EK_VER LPCP/1.1\r\nVersion: 1.7\r\nKeypads: 2\r\n\r\n"
         "RODA_EK_VER LPCP/1.1\r\nVersion: 9.9\r\n\r\n"
         "MCPA START LPCP/1.1\r\nCSeq: 3\r\n\r\n"
         "RTP_TIMEOUT LPCP/1.1\r\nName: RP17\r\nCSeq: 4\r\n\r\n");
  ASSERT_TRUE(until([&] { return gui.audio_component().mcpa_active; }));
  // MCPA START is not the last message of the batch, so the RTP_TIMEOUT behind it gets time to be
  // logged.
  settle();
  // Speed 0 is no known speed: only the link text changes.
  EXPECT_EQ(gui.web_status_component().pc_port_speed_text, "before");
  EXPECT_EQ(gui.web_status_component().pc_port_link_text, "no link");
  EXPECT_EQ(gui.web_status_component().lan_port_speed_text, "100 half");
  EXPECT_EQ(gui.web_status_component().lan_port_link_text, "linked");
  EXPECT_EQ(gui.keys_component().expansion_module_type, "1.7");
  EXPECT_EQ(gui.keys_component().expansion_module_count, 2);
  bool logged = false;
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains("Rtp timeout from lid name: RP17")) logged = true;
  EXPECT_TRUE(logged);

  inject("MCPA STOP LPCP/1.1\r\n\r\n");
  ASSERT_TRUE(until([&] { return !gui.audio_component().mcpa_active; }));
}

// lid repeats the ports' properties every few seconds: a read that holds
// only reports as the last ones wakes none of the refreshes of what the
// phone shows; a changed report, or any other message beside, does.
TEST_F(phone_link, UnchangedPortReportsWakeNoRefresh) {
  connect_and_start();
  phone& ph = *the_phone;
  gui_object& gui = ph.gui;
  set_web_text(list<str>{"advanced_100full", "100 full", "sysinfo_ethernet_connected", "linked",
                         "sysinfo_ethernet_not_connected", "no link"});
  const str up = "ETHERNET PROPERTIES LPCP/1.1\r\nPhy: 0\r\nLink: 1\r\nSpeed: 100\r\nHalfFull: 2\r\n\r\n";
  const str down = "ETHERNET PROPERTIES LPCP/1.1\r\nPhy: 0\r\nLink: 0\r\nSpeed: 100\r\nHalfFull: 2\r\n\r\n";
  const str other = "RODA_EK_VER LPCP/1.1\r\nVersion: 1.7\r\n\r\n";
  // Makes "up" the last known report, without which the first case below would count as a change.
  inject(up);
  settle();
  const timeout& refresh = gui.links().timers.Find(gui.fkey_actions_component().refresh_timer_name())->timer;
  // The rows build on each other, since each is compared with the report before it. "down" wakes
  // once and then not again. In the last row "up" is already known, so it is the other message
  // that wakes the refresh.
  struct {
    str read;
    bool wakes;
  } cases[] = {{up, false}, {up + up, false}, {down, true}, {down, false}, {up + other, true}, {other + up, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read.c_str());
    // A timer still armed by the row before would look like a wake-up, so each row starts from a
    // resting one.
    ASSERT_TRUE(until([&] { return refresh.resting(); }, 5000));
    // As the link's callback runs it.
    timeout::beginRun();
    // Called directly and not through the socket, so that the text counts as exactly one read. The
    // -1 means that no reply is awaited.
    ph.handle_lpcp(c.read, -1);
    timeout::endRun();
    EXPECT_EQ(refresh.resting(), !c.wakes);
  }
}

TEST_F(phone_link, AwaitedReplyIsReported) {
  connect_and_start();
  phone& ph = *the_phone;
  // The second argument is the awaited CSeq, and the result tells whether its reply was in the
  // text. Here 41 arrives while 42 is awaited.
  EXPECT_FALSE(ph.handle_lpcp("LPCP/1.1 200 Ok\r\nCSeq: 41\r\n\r\n", 42));
  // A message ahead of the reply in the same read is handled too and does not hide the match.
  EXPECT_TRUE(ph.handle_lpcp("KEYS DOWN LPCP/1.1\r\nKey: 5\r\n\r\nLPCP/1.1 200 Ok\r\nCSeq: 42\r\n\r\n", 42));
  EXPECT_FALSE(ph.handle_lpcp("LPCP/1.1 200 Ok\r\nCSeq: 42\r\n\r\n", -1));
  // An incomplete message waits in the buffer.
  EXPECT_FALSE(ph.handle_lpcp("LPCP/1.1 200 Ok\r\nCSeq: 43\r\n", 43));
  EXPECT_TRUE(ph.handle_lpcp("\r\n", 43));
}

TEST(phone_dispatch, ExpansionKeyNamesAndRandomSeed) {
  // Keypads 2 and 3 continue the numbering in steps of 42: keypad 2, key 5 gives 42 + 5 = 47, and
  // keypad 3, key 1 gives 84 + 1 = 85. Keypad 4 or an empty one adds nothing, and an empty key
  // counts as 0.
  struct {
    const char* keypad;
    const char* key;
    const char* name;
  } cases[] = {{"2", "5", "EK47"}, {"4", "5", "EK5"}, {"", "5", "EK5"}, {"3", "1", "EK85"}, {"1", "", "EK0"}};
  for (const auto& c : cases) EXPECT_EQ(expansion_key_name(c.keypad, c.key), c.name) << c.keypad << "/" << c.key;
  EXPECT_EQ(random_seed_of(str("\x01\x02\x03\x04", 4)), 0x01020304u);
  // The first byte is the highest. Input shorter than four bytes is filled with zeros at the low
  // end, so ff 00 becomes ff000000.
  EXPECT_EQ(random_seed_of(str("\xff\x00", 2)), 0xff000000u);
}

TEST_F(phone_root, OptionsAndUsage) {
  struct {
    std::vector<const char*> args;
    int result;
    int port;
  } cases[] = {
      {{"phoneapp"}, 0, 1298},
      {{"phoneapp", "--server-port", "66834"}, 0, 1298},  // 2^16 + 1298
      {{"phoneapp", "--server-port", "5000", "--html-dir", "/mnt/html/"}, 0, 5000},
      {{"phoneapp", "--log"}, 3, 1298},
      {{"phoneapp", "--bogus", "1"}, 3, 1298},
      {{"phoneapp", "--media-addr", "nonsense"}, -1, 1298},
  };
  for (auto& c : cases) {
    phoneapp_options options;
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(parse_phoneapp_options(static_cast<int>(argv.size()), argv.data(), options), c.result) << c.args.back();
    // For the rows with result 3 or -1 the port column is not compared. What a failed parse leaves
    // in the options is not part of this test.
    if (c.result == 0) {
      EXPECT_EQ(options.server_port, c.port) << c.args.back();
    }
  }
  phoneapp_options options;
  const char* args[] = {"phoneapp", "--media-addr", "udp:127.0.0.1:4000", "--log", "7"};
  ASSERT_EQ(parse_phoneapp_options(5, const_cast<char**>(args), options), 0);
  EXPECT_EQ(options.media_address, "udp:127.0.0.1:4000");
  EXPECT_EQ(options.log_level, 7);
}

TEST_F(phone_link, StartUpFollowsTheStoredSettings) {
  // IPv6 address: no IPv4 defence; SNMP port 0: no SNMP tunnel; watchdog
  // off: no keep-alive ever.
  write_root_file("/qeltconfig/config.xml",
                  "<settings><phone-settings>"
                  "<snmp_port perm=\"\">0</snmp_port>"
                  "<watchdog perm=\"\">off</watchdog>"
                  "<ip_adr perm=\"\">fe80::1</ip_adr>"
                  "</phone-settings></settings>");
  connect_and_start();
  // Confirms that the file was really read. Otherwise a missing SNMP tunnel could not be put down
  // to the setting.
  EXPECT_EQ(the_phone->set.get_value(sid::snmp_port), "0");
  // NTP and SNMP share the same start line, so the search text has to include the Name header.
  EXPECT_TRUE(lid_.find("TUNNEL UDP SETUP LPCP/1.1\r\nName: SNMP").empty());
  EXPECT_EQ(lid_.count_of("PHONE IPV4MON STOP"), 0);
  EXPECT_FALSE(the_phone->keepalive_timer.armed());
}

TEST_F(phone_link, IpAddressStartsTheDefenceUnlessTheModeIsOff) {
  struct {
    const char* mode;
    int stops;
  } cases[] = {{"", 1}, {"detect_only", 1}, {"off", 0}};
  for (const auto& c : cases) {
    write_root_file("/qeltconfig/config.xml", str::format("<settings><phone-settings>"
                                                          "<ip_adr perm=\"\">10.1.2.3</ip_adr>"
                                                          "<ipv4_conflict_detection perm=\"\">%S</ipv4_conflict_detection>"
                                                          "</phone-settings></settings>",
                                                          c.mode));
    // Each round counts its own messages, so those of the previous phone are dropped before the
    // new link starts.
    lid_.clear();
    connect_and_start();
    EXPECT_EQ(lid_.count_of("PHONE IPV4MON STOP"), c.stops) << c.mode;
    lid_.close();
    // The phone serves one connection at a time, so the next round can connect only after the old
    // object is gone.
    ASSERT_TRUE(until([] { return the_phone == nullptr; }));
  }
}

TEST_F(phone_link, LinkLostWhileThePhoneIsBusyDeletesItAfterwards) {
  connect_and_start();
  // Kept separately because the_phone becomes null at the disconnect, while the object itself
  // lives on.
  phone* busy_phone = the_phone;
  busy_phone->busy = 1;  // as inside init or the dispatcher
  busy_phone->lpcp->disconnect(true);
  EXPECT_EQ(the_phone, nullptr);
  EXPECT_EQ(busy_phone->vendor(), "QELT");  // still alive
  // No new connection while the old object waits to be deleted.
  fake_lid next;
  ASSERT_TRUE(next.connect(port_));
  for (int i = 0; i < 20; ++i) step();
  next.pump();
  EXPECT_EQ(the_phone, nullptr);
  // With the mark cleared the object may be deleted during any later step, so busy_phone must not
  // be used after this line.
  busy_phone->busy = 0;
  ASSERT_TRUE(run_until(next, step, [&] { return next.peer_closed() || the_phone != nullptr; }));
}

TEST_F(phone_link, RandomSeedSeedsTheGenerator) {
  connect_and_start();
  // The seed leaves nothing visible behind, so an LLDP message follows it in the same text. Once
  // its DSCP shows, the seed has been handled.
  inject("RANDOM SEED LPCP/1.1\r\nrand: ABCD\r\n\r\nLLDP PARAMS LPCP/1.1\r\nDSCP: 10\r\n\r\n");
  ASSERT_TRUE(until([] { return the_phone->lldp_dscp == "10"; }));
  // The bytes of "ABCD" are 41 42 43 44, hence the seed below. The comparison holds only if
  // nothing else draws from the generator between seeding and this call.
  long got = random();
  srandom(0x41424344u);
  EXPECT_EQ(got, random());
}

TEST_F(phone_link, TextThatIsNotOneMessageIsNotSent) {
  connect_and_start();
  phone& ph = *the_phone;
  lid_.clear();
  // As a sender that copied a value with an empty line into its text.
  EXPECT_EQ(ph.send_lpcp("RTCP LPCP/1.1\r\nCSeq: 90\r\nValue: on\r\n\r\nQUIT LPCP/1.1\r\nCSeq: 91\r\n\r\n"), 0);
  EXPECT_EQ(ph.send_lpcp("RTCP LPCP/1.1\r\nCSeq: 92\r\n"), 0);  // no end of its header block
  EXPECT_EQ(ph.send_lpcp("RTCP LPCP/1.1\r\nCSeq: 93\r\nValue: on\r\n\r\n"), 1);
  ASSERT_TRUE(until([&] { return lid_.count() >= 1; }));
  settle();
  EXPECT_EQ(lid_.count(), 1);
  EXPECT_EQ(lid_.count_of("QUIT"), 0);
  EXPECT_EQ(fake_lid::header(lid_.message(0), "CSeq"), "93");
}

TEST_F(phone_root, SipStackReportsToThePhonesGuiWhileThePhoneLives) {
  // Each phone's stack asks its own GUI and raises its call events on the
  // list the GUI's parts subscribed to, whatever other phone lives.
  phone first(nullptr);
  // Two phones live at once, so a stack that reached its GUI or event list through something
  // shared would fail for one of them.
  phone second(nullptr);
  EXPECT_EQ(&first.sip.queries(), static_cast<call_queries*>(&first.gui));
  EXPECT_EQ(&second.sip.queries(), static_cast<call_queries*>(&second.gui));
  EXPECT_EQ(&first.sip.events(), &first.sip_call_events);
  EXPECT_EQ(&second.sip.events(), &second.sip_call_events);
  // No link was ever made, so the subscriptions already exist once the phone has been constructed.
  EXPECT_FALSE(first.sip_call_events.empty());
}

TEST_F(phone_root, LpcpStreamIsCutLikeLidCutsIt) {
  for (const framer_case& c : framer_cases()) {
    // A new phone for each case, so that bytes left over from one stream cannot run into the next.
    phone ph(nullptr);
    // The length is passed explicitly, so a stream may hold zero bytes.
    ph.handle_lpcp(str(c.stream.data(), static_cast<int>(c.stream.size())), -1);
    EXPECT_EQ(std::string(ph.lpcp_buffer.view()), c.rest) << c.name;
  }
}
