// The LPCP link against a fake phoneapp: options, connecting, dispatch and
// the answers of the system requests.

#include <fcntl.h>

#include <cstring>

#include "crypto/digest.h"
#include "lid_fixture.h"

namespace {

// For a refused command line only ok is compared; the other fields count when ok is true.
struct option_case {
  std::vector<const char*> args;
  bool ok;
  int port;
  const char* ctlserver1;
  int phadebug;
};

TEST_F(LidTest, CommandLineOptions) {
  const option_case cases[] = {
      {{"--port", "0"}, false, 1298, "", 0},
      {{"--display", ""}, false, 1298, "", 0},
      {{"--device"}, false, 1298, "", 0},
      {{"--bogus"}, false, 1298, "", 0},
      {{"--phadebug"}, true, 1298, "", 1},
      {{"--on-device", "--port", "2001"}, true, 2001, "", 0},
      // The first value set with "RW" stays.
      {{"--host", "a", "--host", "b"}, true, 1298, "a", 0},
      {{"--port", "2000", "--keyboard", "k", "--device", "d"}, true, 2000, "", 0},
  };
  for (const option_case& c : cases) {
    // Each case needs a clean start. A ctlserver1 left by an earlier case would win over a new
    // one, since the first RW value stays, and the two globals keep what the last parse gave them.
    settings_table().clear();
    lpcp_port = 1298;
    phadebug = 0;
    std::vector<char*> argv = {const_cast<char*>("lid")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    testing::internal::CaptureStderr();
    bool ok = lid_parse_options(static_cast<int>(argv.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(ok, c.ok);
    if (!ok) {
      // Every refused command line prints a text of the same length, whatever the mistake was. A
      // change to that text has to be followed here.
      EXPECT_EQ(err.size(), 325u);
      continue;
    }
    EXPECT_EQ(lpcp_port, c.port);
    EXPECT_EQ(phadebug, c.phadebug);
    EXPECT_STREQ(get_setting("ctlserver1", true).c_str(), c.ctlserver1);
  }
  phadebug = 0;
}

// Requests arrive joined, split and in mixed case. The replies show where lid cut the stream and
// which requests it answers at all.
TEST_F(LidTest, RequestsAreFramedAndDispatched) {
  connect();
  // Two requests in one write, then one split over two writes.
  fake.send("INFO LPCP/1.1\r\nCSeq: 7\r\n\r\nKEEPALIVES LPCP/1.1\r\nCSeq: 8\r\n\r\nSTATE X LPCP/1.1\r\n");
  // Only INFO and KEEPALIVES are complete so far. The STATE request has its first line but no
  // empty line yet, so it waits for the next write.
  ASSERT_TRUE(wait_message("LPCP/1.1", 2));
  fake.send("State: Ringing\r\nMethod: INVITE\r\nCSeq: 9\r\n\r\n");
  fake.send("LPCP/1.1 200 Ok\r\nCSeq: 4\r\n\r\n");
  fake.send("keepalive LPCP/1.1\r\nCSeq: 10\r\n\r\n");
  fake.send("CLOCK OFFSET LPCP/1.1\r\nOffset: -3600\r\n\r\nCLOCK NOW LPCP/1.1\r\nCSeq: 11\r\nCSeq: 12\r\n\r\n");
  fake.send("ETHERNET ON LPCP/1.1\r\n\r\n");
  ASSERT_TRUE(wait_message("LPCP/1.1", 3));
  // Pumping on after the third reply gives an unwanted fourth one time to arrive and fail the
  // count.
  pump(50);
  auto replies = fake.starting_with("LPCP/1.1");
  // STATE and keepalive carry a CSeq too, 9 and 10, yet get no reply, and neither does the
  // incoming response with CSeq 4.
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], "LPCP/1.1 200 Ok\r\nCSeq: 7\r\n\r\n");
  // KEEPALIVES must not pass for KEEPALIVE. An unknown first word gives "Bad Format", while CLOCK
  // with an unknown second word gives "Bad Request" below.
  EXPECT_EQ(replies[1], "LPCP/1.1 500 Bad Format\r\nCSeq: 8\r\n\r\n");
  EXPECT_EQ(replies[2], "LPCP/1.1 500 Bad Request\r\nCSeq: 11\r\nCSeq: 12\r\n\r\n");
  EXPECT_STREQ(phoneapp_state_text.c_str(), "Ringing");
  EXPECT_STREQ(phoneapp_method_text.c_str(), "INVITE");
  EXPECT_EQ(clock_offset, -3600);
  EXPECT_EQ(lpcp_link_global().ethernet_state, 1);
  // INFO published the read-only settings for phoneapp.
  std::string net = read_host_file("/tmp/network.xml");
  EXPECT_NE(net.find("<sip_port perm=\"R\">0</sip_port>"), std::string::npos) << net;
  EXPECT_NE(net.find("<random_seed perm=\"R\">"), std::string::npos);
  // The offset is a global and would otherwise shift the clock for later tests.
  clock_offset = 0;
}

// Words count from 0 and only within the first line that has any. An index that is negative or
// past the last word gives an empty string: "TUNNEL UDP SETUP LPCP/1.1" has words 0 to 3, so 4
// does not run on into the Name line. A quoted word keeps its blanks, and what follows the closing
// quote up to the next blank is dropped, so "a b"x is read as a b.
TEST(LidRequestWords, WordsOfTheFirstLine) {
  struct word_case {
    const char* request;
    int index;
    const char* word;
  } cases[] = {
      {"TUNNEL UDP SETUP LPCP/1.1\r\nName: a b\r\n\r\n", 2, "SETUP"},
      {"TUNNEL UDP SETUP LPCP/1.1\r\nName: a b\r\n\r\n", 4, ""},
      {"\r\n  SPEAKER   SYNTH \nX Y", 1, "SYNTH"},
      {"\r\n  SPEAKER   SYNTH \nX Y", 2, ""},
      {"FILE \"a b\"x STORE\r\n", 1, "a b"},
      {"FILE \"a b\"x STORE\r\n", 2, "STORE"},
      {"", 0, ""},
      {"A B", -1, ""},
      {"A B", 1, "B"},
      {"A  B  ", 1, "B"},
      {"A B\r\nC D", 1, "B"},
      {"A B\rC D", 2, ""},
      {"\n\r", 0, ""},
  };
  for (const word_case& c : cases)
    EXPECT_STREQ(request_word(c.request, c.index).c_str(), c.word) << c.request << " " << c.index;
}

// STATE copies its headers into two globals, which makes them a window on the header parser. Names
// match in any case and with blanks before the colon, values are trimmed, and the first of two
// equal names wins.
TEST_F(LidTest, HeaderLinesAsTheHandlersReadThem) {
  connect();
  std::string many = "STATE LPCP/1.1\r\n";
  // With these forty lines in front, Method and State are the 41st and 42nd headers, so a parser
  // with a small fixed limit would lose them.
  for (int i = 0; i < 40; ++i) many += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
  many += "Method: last\r\nState: Late\r\n\r\n";
  struct header_case {
    std::string request;
    const char* state;
    const char* method;
  } cases[] = {
      {"STATE LPCP/1.1\r\nstate:  Idle \t\r\nMETHOD :x\r\n\r\n", "Idle", "x"},
      {"STATE LPCP/1.1\nState:Ringing\nMethod: a: b\n\n", "Ringing", "a: b"},
      {"STATE LPCP/1.1\r\nState: First\r\nState: Second\r\nNo colon\r\n: \r\n\r\n", "First", ""},
      {"STATE LPCP/1.1\r\nContent-Length: 27\r\n\r\nState: body\r\nMethod: body\r\n", "", ""},
      {many, "Late", "last"},
  };
  for (const header_case& c : cases) {
    // Two rows expect an empty field. The marker makes an empty state proof that STATE ran and
    // cleared it, and not that nothing happened.
    phoneapp_state_text = "before";
    // STATE is not answered, so a request that is answered follows it; its reply shows that STATE
    // has been handled. In the Content-Length row it also shows that exactly the 27 body bytes (13
    // and 14) were skipped.
    fake.send(c.request + "CLOCK NOW LPCP/1.1\r\nCSeq: 1\r\n\r\n");
    ASSERT_TRUE(wait_message("LPCP/1.1"));
    fake.clear();
    EXPECT_STREQ(phoneapp_state_text.c_str(), c.state) << c.request;
    EXPECT_STREQ(phoneapp_method_text.c_str(), c.method) << c.request;
  }
  phoneapp_state_text = str();
  phoneapp_method_text = str();

  // A reply repeats the request's CSeq lines as they stand.
  fake.send("CLOCK NOW LPCP/1.1\r\n cseq :  7 \r\nX: 1\nCSeq: 8\r\n\r\n");
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  // The odd spacing and lower case of the first CSeq line come back unchanged, and the X line
  // between the two is left out.
  EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 500 Bad Request\r\n cseq :  7 \r\nCSeq: 8\r\n\r\n");
}

TEST_F(LidTest, HeldLogLinesArriveInOrder) {
  // There is no connection yet, so these two lines have to be kept until one exists.
  lid_log(3, "one\n");
  lid_log(3, "two\n");
  tcp_connection& s = lpcp_socket();
  s.connect("127.0.0.1", fake.port(), 0);
  s.set_send_limit(65534);
  lid_log(3, "three\n");
  ASSERT_TRUE(wait_message("LOG", 3));
  auto logs = fake.starting_with("LOG LPCP/1.1");
  ASSERT_EQ(logs.size(), 3u);
  const char* bodies[] = {"one\n", "two\n", "three\n"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake_phoneapp::body(logs[i]), bodies[i]);
    // The numbers follow the order of logging, so the held lines have 1 and 2 and the line logged
    // after the connect has 3.
    EXPECT_EQ(fake_phoneapp::header(logs[i], "CSeq"), std::to_string(i + 1));
    EXPECT_EQ(fake_phoneapp::header(logs[i], "Level"), "3");
  }
}

TEST_F(LidTest, KeepaliveDrivesTheWatchdog) {
  // A plain file takes the place of the watchdog device, so each command written to it can be read
  // back as text.
  watchdog_fd = open(path("/watchdog").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(watchdog_fd, 0);
  watchdog_first_keepalive = 1;
  watchdog_pause_active = 0;
  connect();
  fake.send_request("KEEPALIVE");
  fake.send_request("KEEPALIVE", {"Pause: 300"});
  fake.send_request("KEEPALIVE");
  fake.send_request("KEEPALIVE", {"Pause: 30"});
  fake.send_request("KEEPALIVE");
  pump(100);
  close(watchdog_fd);
  watchdog_fd = -1;
  // Request by request: the first sets 60 and feeds; Pause: 300 sets 300 and feeds; the plain one
  // after it goes back to 60. Pause: 30 only feeds, without a timeout line, but still counts as a
  // pause, so the last request writes 60 again.
  EXPECT_EQ(read_host_file("/watchdog"),
            "timeout 60\nkeepalive\ntimeout 300\nkeepalive\ntimeout 60\nkeepalive\nkeepalive\ntimeout 60\nkeepalive\n");
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);

  // Switched off in the settings, KEEPALIVE does nothing.
  write_host_file("/qeltconfig/config.xml",
                  "<phone-settings e=\"2\">\r\n<watchdog perm=\"RW\">off</watchdog>\r\n</phone-settings>\r\n");
  // Opening with O_TRUNC empties the file, so anything found in it afterwards would come from this
  // one KEEPALIVE.
  watchdog_fd = open(path("/watchdog").c_str(), O_WRONLY | O_TRUNC, 0644);
  fake.send_request("KEEPALIVE");
  pump(50);
  close(watchdog_fd);
  watchdog_fd = -1;
  EXPECT_EQ(read_host_file("/watchdog"), "");
}

TEST_F(LidTest, QuitAnswersThenEnds) {
  connect();
  // The open stream gives QUIT something to close; the count of 1 makes the empty list further
  // down meaningful.
  fake.send_request("TUNNEL UDP SETUP", {"Name: DNS", "Port: 0", "CSeq: 1"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200 Ok"));
  EXPECT_EQ(udp_streams().count(), 1);
  fake.clear();
  fake.send_request("QUIT", {"CSeq: 5"});
  // -1000 means that no exit has been asked for, so the loop passes run until QUIT sets a status.
  fake.wait_for([] { return g_last_exit_status != -1000; }, 2000, [this] { lid_loop_pass(dhcp, 2); });
  EXPECT_EQ(g_last_exit_status, 1);
  EXPECT_TRUE(udp_streams().empty());
  EXPECT_STREQ(lcd_row_text(3).c_str(), "Rebooting.");
  // The reply left before the end, without the main loop's help.
  fake.poll(100);
  ASSERT_EQ(fake.count("LPCP/1.1 200 Ok"), 1);
  EXPECT_EQ(fake_phoneapp::header(fake.starting_with("LPCP/1.1")[0], "CSeq"), "5");
}

TEST_F(LidTest, UbootVersionFromTheBootPartition) {
  connect();
  struct version_case {
    std::string partition;
    const char* version;
  };
  // After 1020 filler bytes, "U-Boot" spans offset 1024. A search that looked at each 1024-byte
  // block by itself would miss it.
  std::string across(1020, 'x');
  across += "U-Boot 2.0.1 (Jan";
  // The first row has a false start right before the real match. A version that is far too long,
  // one with no blank after it and a partition without the word all give an empty version.
  const version_case cases[] = {
      {"junk U-BootU-Boot 1.1.3 (Mar 2008)", "1.1.3"},
      {across, "2.0.1"},
      {"U-Boot " + std::string(150, 'v') + " end", ""},
      {"no version here", ""},
      {"U-Boot 1.2", ""},
  };
  int cseq = 1;
  for (const version_case& c : cases) {
    write_host_file("/dev/mtdblock0", c.partition);
    fake.clear();
    fake.send_request("GET_UBOOT_VERSION", {"CSeq: " + std::to_string(cseq)});
    ASSERT_TRUE(wait_message("LPCP/1.1"));
    std::string reply = fake.starting_with("LPCP/1.1")[0];
    // Finding no version is no error: the reply is still 200 Ok, with an empty header.
    EXPECT_EQ(reply, "LPCP/1.1 200 Ok\r\nUBoot-Version: " + std::string(c.version) + "\r\nCSeq: " +
                         std::to_string(cseq) + "\r\n\r\n");
    ++cseq;
  }
}

// A boot environment block with its CRC in front.
std::string env_block(const std::vector<std::string>& entries) {
  // The block starts as all zeros, so the gap after each entry is its NUL, and the unused rest
  // marks the end of the list.
  std::string b(kEnvBlockSize, '\0');
  // The first four bytes are left free for the CRC.
  size_t at = 4;
  for (const std::string& e : entries) {
    memcpy(&b[at], e.data(), e.size());
    at += e.size() + 1;
  }
  // The CRC covers everything behind its own four bytes, so it can only be taken once the entries
  // are in place. It is stored with the highest byte first.
  unsigned crc = crc32(b.data() + 4, kEnvBlockSize - 4);
  b[0] = static_cast<char>(crc >> 24);
  b[1] = static_cast<char>(crc >> 16);
  b[2] = static_cast<char>(crc >> 8);
  b[3] = static_cast<char>(crc);
  return b;
}

bool crc_ok(const std::string& b) {
  // The size is checked first, because the CRC below reads a full block from the string.
  if (b.size() != static_cast<size_t>(kEnvBlockSize)) return false;
  unsigned crc = crc32(b.data() + 4, kEnvBlockSize - 4);
  return static_cast<unsigned char>(b[0]) == (crc >> 24) && static_cast<unsigned char>(b[1]) == ((crc >> 16) & 0xff) &&
         static_cast<unsigned char>(b[2]) == ((crc >> 8) & 0xff) && static_cast<unsigned char>(b[3]) == (crc & 0xff);
}

// tmp_val works as a lock: it can be set only while it has no value, and cleared only by giving
// the same value again. Requests get no reply here, even when refused, so each result is read from
// the environment itself.
TEST_F(LidTest, UbootEnvLockAndAllowList) {
  write_host_file("/dev/mtd1", env_block({"bootcmd=run x", "xtmp_val=9", "ethaddr=00:11:22:33:44:55"}));
  connect();
  auto set_env = [&](const std::string& setting, const std::string& value) {
    fake.send_request("SET_UBOOT_ENV", {"Setting: " + setting, "Value: " + value});
    pump(30);
  };
  // "xtmp_val" is another variable: the lock is not set.
  set_env("tmp_val_clear", "abc");
  EXPECT_EQ(env_read("tmp_val").length(), 0);
  set_env("tmp_val_set", "ABC123");
  std::string block = read_host_file("/dev/mtd1");
  EXPECT_TRUE(crc_ok(block));
  EXPECT_STREQ(env_read("tmp_val").c_str(), "ABC123");
  EXPECT_STREQ(env_read("xtmp_val").c_str(), "9");
  // A second set does not replace a lock that is already there.
  set_env("tmp_val_set", "OTHER");
  EXPECT_STREQ(env_read("tmp_val").c_str(), "ABC123");
  set_env("tmp_val_clear", "wrong");
  EXPECT_STREQ(env_read("tmp_val").c_str(), "ABC123");
  // The comparison ignores case: abc123 clears the lock set as ABC123.
  set_env("tmp_val_clear", "abc123");
  EXPECT_EQ(env_read("tmp_val").length(), 1);  // empty value and its NUL
  // Nothing else may be written from phoneapp.
  set_env("bootcmd", "tftp evil");
  set_env("bootargs", "init=/bin/sh");
  EXPECT_STREQ(env_read("bootcmd").c_str(), "run x");
  EXPECT_EQ(env_read("bootargs").length(), 0);
  // The refused writes also left the block with a matching CRC.
  EXPECT_TRUE(crc_ok(read_host_file("/dev/mtd1")));
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);
}

TEST_F(LidTest, ConnectFallsBackToLocalAndReconnects) {
  // A child stands in for a running phoneapp, so none is started.
  pid_t child = fork();
  // The child only waits for a signal. It leaves with _exit so that it does not run the test
  // program's own exit handlers.
  if (child == 0) {
    pause();
    _exit(0);
  }
  phoneapp_pid = child;
  write_host_file("/qeltconfig/config.xml",
                  "<phone-settings e=\"2\">\r\n<ctlserver1 perm=\"RW\">bad host</ctlserver1>\r\n</phone-settings>\r\n");
  lid_connected = 0;
  // With the boot delay over and no connection, a loop pass tries to connect at once.
  boot_delay_over = 1;
  lid_loop_pass(dhcp, 2);
  EXPECT_EQ(lid_connected, 0);
  EXPECT_STREQ(lcd_row_text(1).c_str(), "Reconnect Application");
  // ctlserver1 still holds the unusable host, so a connection now means that lid went over to the
  // local address.
  ASSERT_TRUE(fake.wait_for([] { return lid_connected == 1; }, 2000, [this] { lid_loop_pass(dhcp, 2); }));
  ASSERT_TRUE(fake.wait_for([&] { return fake.connected(); }, 2000, [this] { lid_loop_pass(dhcp, 2); }));
  EXPECT_EQ(fake.accepted_count(), 1);
  // Half a message, then the connection ends: the new connection starts
  // with an empty receive buffer.
  fake.send("INFO LPCP/1.1\r\nCSe");
  // lid has to read the half message before the close, or there would be nothing left over for the
  // new connection to trip on.
  pump(50);
  fake.close_connection();
  ASSERT_TRUE(fake.wait_for([&] { return fake.accepted_count() == 2; }, 2000, [this] { lid_loop_pass(dhcp, 2); }));
  fake.clear();
  fake.send("INFO LPCP/1.1\r\nCSeq: 3\r\n\r\n");
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 200 Ok\r\nCSeq: 3\r\n\r\n");
  kill(child, SIGKILL);
  // Waiting for the killed child removes it from the process table. Its number may then be given
  // to another process, so phoneapp_pid must not keep it.
  waitpid(child, nullptr, 0);
  phoneapp_pid = -9999;
}

// Messages sent while there is no room are held, even across the connect, and leave in the order
// they were sent once phoneapp reports that it is ready.
TEST_F(LidTest, PhoneInitDoneReleasesHeldMessages) {
  lpcp_room_disable();
  EXPECT_FALSE(lpcp_has_room());
  lpcp_send_lldp_params(lpcp_link_global(), "0", "100", "5", "184");
  lpcp_send_roda_ek_ver(lpcp_link_global(), "2.1", 1);
  connect();
  lpcp_send_keys(lpcp_link_global(), 0x80 | 'z');  // not a key: nothing
  pump(30);
  EXPECT_EQ(fake.count("LLDP PARAMS"), 0);
  fake.send_request("PHONE INIT DONE", {"CSeq: 1"});
  // RODA_EK_VER was sent last, so by the time it arrives LLDP PARAMS must be there too if the
  // order was kept.
  ASSERT_TRUE(wait_message("RODA_EK_VER"));
  EXPECT_TRUE(lpcp_has_room());
  // LOG lines of lid itself may come in between; only the held messages'
  // order matters here.
  auto all = fake.messages();
  decltype(all) m;
  for (const auto& msg : all)
    if (fake_phoneapp::first_line(msg) != "LOG LPCP/1.1") m.push_back(msg);
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(fake_phoneapp::first_line(m[0]), "LLDP PARAMS LPCP/1.1");
  EXPECT_EQ(fake_phoneapp::header(m[0], "DSCP"), "184");
  EXPECT_EQ(fake_phoneapp::first_line(m[1]), "RODA_EK_VER LPCP/1.1");
  fake.clear();
  // A second PHONE INIT DONE finds nothing held: each message was released once and not kept.
  fake.send_request("PHONE INIT DONE");
  pump(50);
  EXPECT_EQ(fake.count("LLDP"), 0);
  EXPECT_EQ(fake.count("RODA"), 0);
}

}  // namespace
