// A stop of lid from outside: phoneapp is asked to shut down as for a
// reboot, whatever calls it has; its QUIT ends lid without a restart, and
// without one lid ends when sip_shutdown_timeout is over.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/clock.h"
#include "lid/shutdown.h"
#include "lid_fixture.h"

namespace {

class ShutdownTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    shutdown_clear();
    // A child stands in for the running phoneapp.
    child_ = fork();
    if (child_ == 0) {
      pause();
      _exit(0);
    }
    phoneapp_pid = child_;
    write_host_file("/qeltconfig/config.xml",
                    "<phone-settings e=\"2\">\r\n<sip_shutdown_timeout perm=\"RW\">3000</sip_shutdown_timeout>\r\n"
                    "</phone-settings>\r\n");
    connect();
    fake.send_request("PHONE INIT DONE", {"CSeq: 1"});
    pump(30);
    fake.clear();
  }
  void TearDown() override {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    phoneapp_pid = -9999;
    shutdown_clear();
    LidTest::TearDown();
  }
  pid_t child_ = -1;
};

TEST_F(ShutdownTest, PhoneappIsAskedAndItsQuitEndsLidForGood) {
  shutdown_request();
  ASSERT_TRUE(wait_message("RESTART_REQUEST"));
  const std::string request = fake.starting_with("RESTART_REQUEST")[0];
  EXPECT_EQ(fake_phoneapp::header(request, "Force"), "true");
  EXPECT_FALSE(fake_phoneapp::header(request, "CSeq").empty());
  EXPECT_EQ(fake.count("RESTART_REQUEST"), 1);
  fake.send_request("QUIT", {"CSeq: 7"});
  fake.wait_for([] { return g_last_exit_status != -1000; }, 2000, [this] { lid_loop_pass(dhcp, 2); });
  EXPECT_EQ(g_last_exit_status, 0);  // not 1: nothing starts again
}

TEST_F(ShutdownTest, WithoutQuitLidEndsWhenTheTimeIsOver) {
  clock_set_manual(true);
  shutdown_request();
  ASSERT_TRUE(wait_message("RESTART_REQUEST"));
  // lid serves phoneapp (its tunnels carry the unregistration) meanwhile.
  clock_advance_ms(3000);
  EXPECT_TRUE(lid_loop_pass(dhcp, 2));
  clock_advance_ms(3000);
  EXPECT_FALSE(lid_loop_pass(dhcp, 2));
}

// phoneapp gone while lid stops, without a QUIT: the stop is over. lid
// starts no phoneapp and does not connect again.
TEST_F(ShutdownTest, APhoneappThatEndsWhileStoppingIsNotStartedAgain) {
  use_phoneapp_script("touch \"$PHONE_ROOT/started\"\nexec sleep 30\n");
  boot_delay_over = 1;
  shutdown_request();
  ASSERT_TRUE(wait_message("RESTART_REQUEST"));
  // It ends, and then its end of the link is closed.
  kill(child_, SIGKILL);
  const std::string stat = "/proc/" + std::to_string(child_) + "/stat";
  ASSERT_TRUE(fake.wait_for(
      [&] {
        const std::string text(file_read(stat.c_str()).view());
        const size_t close = text.rfind(')');
        return close != std::string::npos && text.compare(close, 3, ") Z") == 0;
      },
      5000, [] {}));
  fake.close_connection();
  bool running = true;
  fake.wait_for([&] { return !running; }, 4000, [&] { running = lid_loop_pass(dhcp, 2); });
  EXPECT_FALSE(running);
  EXPECT_EQ(phoneapp_pid, -9999);
  EXPECT_EQ(fake.accepted_count(), 1);
  EXPECT_NE(access(path("/started").c_str(), F_OK), 0);
}

TEST_F(ShutdownTest, PhoneappNotUpYetEndsLidAtOnce) {
  lpcp_room_disable();  // a phoneapp that has not reported its start
  shutdown_request();
  EXPECT_FALSE(lid_loop_pass(dhcp, 2));
  EXPECT_EQ(fake.count("RESTART_REQUEST"), 0);
}

}  // namespace
