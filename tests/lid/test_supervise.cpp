// Starting phoneapp as a child and recording how it ended.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "lid_fixture.h"
#include "platform/host_devices.h"

namespace {

TEST(LidExitRecord, StatusWords) {
  struct status_case {
    int status;
    const char* prefix;
  };
  const status_case cases[] = {{3 << 8, "exit 3 "}, {9, "term 9 "}, {0x7f, "stop 0 "}, {0, ""}};
  for (const status_case& c : cases) {
    std::string text = exit_record_text(c.status).c_str();
    EXPECT_EQ(text.substr(0, strlen(c.prefix)), c.prefix) << c.status;
    if (c.prefix[0] != '\0') {
      EXPECT_EQ(text.size(), strlen(c.prefix) + 23);  // "YYYY-MM-DD hh:mm:ss.mmm"
    }
  }
}

TEST_F(LidTest, PhoneappIsStartedAndItsEndRecorded) {
  // A stand-in phoneapp that reports its arguments, environment and
  // working folder (the root), then ends with code 3.
  std::string script = path("/pa.sh");
  write_host_file("/pa.sh", "#!/bin/sh\necho \"$@|$PHONE_ROOT|$HOME|$(pwd -P)\" > \"$PHONE_ROOT/args\"\nexit 3\n");
  chmod(script.c_str(), 0755);
  phoneapp_path = script.c_str();
  phoneapp_path_is_host = 1;
  phoneapp_state_text = "Idle";
  phoneapp_last_key = "5";
  char* resolved = realpath(root_.c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::string real_root = resolved;
  free(resolved);
  ASSERT_EQ(start_phoneapp(), 0);
  ASSERT_GT(phoneapp_pid, 0);
  EXPECT_TRUE(fake.wait_for([] { return check_phoneapp_child(); }, 5000, [] {}));
  EXPECT_EQ(phoneapp_pid, -9999);
  std::string debug = read_host_file("/qeltconfig/debug.xml");
  EXPECT_NE(debug.find("<lastexit perm=\"R\">exit 3 "), std::string::npos) << debug;
  EXPECT_NE(debug.find("<laststate perm=\"R\">Idle</laststate>"), std::string::npos);
  EXPECT_NE(debug.find("<lastkey perm=\"R\">5</lastkey>"), std::string::npos);
  EXPECT_EQ(read_host_file("/args"), "--html-dir /mnt/html/ --server-port " + std::to_string(lpcp_port) + "|" +
                                         root_ + "||" + real_root + "\n");

  // Killed, it is recorded as a signal; a program that cannot be run ends
  // its child at once instead of leaving a second lid.
  write_host_file("/pa.sh", "#!/bin/sh\nexec sleep 30\n");
  ASSERT_EQ(start_phoneapp(), 0);
  stop_phoneapp();
  EXPECT_TRUE(fake.wait_for([] { return check_phoneapp_child(); }, 5000, [] {}));
  EXPECT_NE(read_host_file("/qeltconfig/debug.xml").find("<lastexit perm=\"R\">term 9 "), std::string::npos);
  phoneapp_path = (root_ + "/missing").c_str();
  ASSERT_EQ(start_phoneapp(), 0);
  EXPECT_TRUE(fake.wait_for([] { return check_phoneapp_child(); }, 5000, [] {}));
  EXPECT_NE(read_host_file("/qeltconfig/debug.xml").find("<lastexit perm=\"R\">exit 127 "), std::string::npos);
  phoneapp_path = "/mnt/phoneapp";
  phoneapp_path_is_host = 0;
  phoneapp_state_text = str();
  phoneapp_last_key = str();
}

TEST_F(LidTest, TheLoopNoticesTheEndOfPhoneapp) {
  use_phoneapp_script("exec sleep 30\n");
  ASSERT_EQ(start_phoneapp(), 0);
  const int pid = phoneapp_pid;
  pump(50);
  EXPECT_EQ(phoneapp_pid, pid);  // still running
  stop_phoneapp();
  EXPECT_TRUE(fake.wait_for([] { return phoneapp_pid == -9999; }, 5000, [this] { lid_loop_pass(dhcp, 100); }));
  EXPECT_NE(read_host_file("/qeltconfig/debug.xml").find("<lastexit perm=\"R\">term 9 "), std::string::npos);
  EXPECT_EQ(lid_connected, 0);
}

// A host has no board for the watchdog to reset: lid restarts a phoneapp
// that stops sending KEEPALIVE once the watchdog's time-out has run out.
TEST_F(LidTest, APhoneappThatStopsFeedingTheWatchdogIsRestarted) {
  use_phoneapp_script("exec sleep 300\n");
  boot_delay_over = 1;
  clock_set_manual(true);
  watchdog_fd = platform::device_open("/dev/watchdog", O_WRONLY);
  ASSERT_GE(watchdog_fd, 0);
  ASSERT_EQ(start_phoneapp(), 0);
  const int first = phoneapp_pid;
  connect();
  // Fed every 30 s, as phoneapp feeds it, it runs on; the first keep-alive
  // set the time-out to 60 s.
  for (int i = 0; i < 4; ++i) {
    fake.send_request("KEEPALIVE");
    pump(50);
    clock_advance_ms(30000);
    pump(20);
  }
  EXPECT_EQ(phoneapp_pid, first);
  clock_advance_ms(29000);
  pump(20);
  EXPECT_EQ(phoneapp_pid, first);
  // Silent past the time-out: killed and started again.
  clock_advance_ms(2000);
  EXPECT_TRUE(fake.wait_for([&] { return phoneapp_pid > 0 && phoneapp_pid != first; }, 5000, [this] { lid_loop_pass(dhcp, 2); }));
  EXPECT_NE(read_host_file("/qeltconfig/debug.xml").find("<lastexit perm=\"R\">term 9 "), std::string::npos);
  bool logged = false;
  for (const std::string& m : fake.starting_with("LOG"))
    logged = logged || fake_phoneapp::body(m).find("no keep-alive from phoneapp for 60 s") != std::string::npos;
  EXPECT_TRUE(logged);
  // The new one has the start-up time-out until its own first keep-alive.
  pump(20);
  const std::string pings = read_host_file("/dev/watchdog");
  EXPECT_EQ(pings.substr(pings.rfind("timeout")), "timeout 960\n");
  const int second = phoneapp_pid;
  clock_advance_ms(900 * 1000);
  pump(20);
  EXPECT_EQ(phoneapp_pid, second);
  stop_phoneapp();
  EXPECT_TRUE(fake.wait_for([] { return check_phoneapp_child(); }, 5000, [] {}));
  close(watchdog_fd);
  watchdog_fd = -1;
  pump(10);
}

TEST_F(LidTest, ControlHostOrder) {
  struct host_case {
    const char* ctl1;
    const char* ctl2;
    std::vector<const char*> attempts;
  };
  const host_case cases[] = {
      {"", "", {"127.0.0.1", "127.0.0.1", "127.0.0.1"}},
      {"", "10.0.0.2", {"10.0.0.2", "127.0.0.1", "127.0.0.1"}},
      {"10.0.0.1", "10.0.0.2", {"10.0.0.1", "10.0.0.2", "127.0.0.1", "127.0.0.1"}},
  };
  for (const host_case& c : cases) {
    std::string xml = "<phone-settings e=\"2\">\r\n";
    if (c.ctl1[0]) xml += std::string("<ctlserver1 perm=\"RW\">") + c.ctl1 + "</ctlserver1>\r\n";
    if (c.ctl2[0]) xml += std::string("<ctlserver2 perm=\"RW\">") + c.ctl2 + "</ctlserver2>\r\n";
    write_host_file("/qeltconfig/config.xml", xml + "</phone-settings>\r\n");
    attempt_counter = 0;
    for (const char* want : c.attempts) EXPECT_STREQ(choose_control_host().c_str(), want) << c.ctl1 << "/" << c.ctl2;
  }
}

}  // namespace
