// lid talks only to the phoneapp it started: the other end of a loopback
// connection is told from the kernel's socket tables, and another program
// on the LPCP port gets not one byte.

#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <cstring>

#include "lid/peer_owner.h"
#include "lid_fixture.h"

namespace {

// Reads exactly n bytes within ms; false on an end or the time-out.
bool read_within(int fd, void* out, size_t n, int ms) {
  auto* p = static_cast<char*>(out);
  const int64_t end = clock_now_ms() + ms;
  while (n > 0) {
    pollfd pfd{fd, POLLIN, 0};
    const int64_t left = end - clock_now_ms();
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Another process that listens on a loopback port: on 127.0.0.1, or on
// every IPv6 and IPv4 address; it accepts one connection or leaves it
// waiting, and reports how many bytes came on it once it has ended. With
// `in_child` the listener is a child of the process started (as phoneapp
// is under a debugger).
class listener_process {
 public:
  listener_process(bool accepts, bool dual_stack, bool in_child) : accepts_(accepts) {
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, whatever happens
      setpgid(0, 0);
      close(report[0]);
      if (in_child && fork() != 0) {
        pause();
        _exit(0);
      }
      serve(report[1], dual_stack, accepts);
      _exit(0);
    }
    close(report[1]);
    report_ = report[0];
    if (!read_within(report_, &port_, sizeof port_, 5000)) port_ = 0;
  }
  ~listener_process() {
    if (report_ >= 0) close(report_);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  listener_process(const listener_process&) = delete;
  listener_process& operator=(const listener_process&) = delete;

  int pid() const { return pid_; }
  int port() const { return port_; }
  // A connection to it, accepted when the listener accepts; -1 on failure.
  int connect_to() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (accepts_ && !accepted(5000))) {
      if (fd >= 0) close(fd);
      return -1;
    }
    return fd;
  }
  // The bytes the accepted connection carried, once the other side closed
  // it; -1 when no report came.
  long bytes_received(int ms) {
    long n = -1;
    return accepted(ms) && read_within(report_, &n, sizeof n, ms) ? n : -1;
  }

 private:
  // The listener's word that it accepted a connection.
  bool accepted(int ms) {
    char a = 0;
    if (!accepted_) accepted_ = read_within(report_, &a, 1, ms);
    return accepted_;
  }
  static void serve(int report, bool dual_stack, bool accepts) {
    const int fd = socket(dual_stack ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    const int one = 1, zero = 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage a{};
    socklen_t length;
    if (dual_stack) {
      setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
      v6->sin6_family = AF_INET6;
      length = sizeof *v6;
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *v4;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(fd, 4) != 0) _exit(1);
    length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    // The port sits at the same offset in both address forms.
    const int port = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (write(report, &port, sizeof port) != sizeof port) _exit(1);
    if (!accepts) {
      pause();
      _exit(0);
    }
    const int c = accept(fd, nullptr, nullptr);
    const char accepted = 'a';
    if (c < 0 || write(report, &accepted, 1) != 1) _exit(1);
    long total = 0;
    char buffer[4096];
    ssize_t r;
    while ((r = read(c, buffer, sizeof buffer)) > 0) total += r;
    if (write(report, &total, sizeof total) != sizeof total) _exit(1);
    pause();
  }

  bool accepts_;
  bool accepted_ = false;
  int pid_ = -1;
  int report_ = -1;
  int port_ = 0;
};

}  // namespace

namespace {

// A process with no socket of the test's: an unrelated phoneapp.
class idle_process {
 public:
  idle_process() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      pause();
      _exit(0);
    }
  }
  ~idle_process() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  idle_process(const idle_process&) = delete;
  idle_process& operator=(const idle_process&) = delete;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

TEST(LoopbackPeerOwner, TheHolderOfTheOtherEndOrOfItsListener) {
  enum class expecting { listener, another, none };
  struct owner_case {
    const char* name;
    bool accepts;
    bool dual_stack;
    bool in_child;
    expecting expected;
    peer_owner owner;
  };
  const owner_case cases[] = {
      {"accepted by the expected process", true, false, false, expecting::listener, peer_owner::expected},
      {"accepted by another process", true, false, false, expecting::another, peer_owner::stranger},
      {"waiting in the expected process's queue", false, false, false, expecting::listener, peer_owner::expected},
      {"waiting in another process's queue", false, false, false, expecting::another, peer_owner::stranger},
      {"accepted on an IPv6 socket of another process", true, true, false, expecting::another, peer_owner::stranger},
      {"waiting on an IPv6 socket of the expected process", false, true, false, expecting::listener,
       peer_owner::expected},
      {"accepted by a child of the expected process", true, false, true, expecting::listener, peer_owner::expected},
      {"no process expected", true, false, false, expecting::none, peer_owner::stranger},
  };
  idle_process another;
  for (const owner_case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_process holder(c.accepts, c.dual_stack, c.in_child);
    ASSERT_GT(holder.port(), 0);
    const int fd = holder.connect_to();
    ASSERT_GE(fd, 0);
    const int expected = c.expected == expecting::listener ? holder.pid()
                         : c.expected == expecting::another ? another.pid()
                                                            : -9999;
    const peer_finding found = loopback_peer_owner(fd, expected);
    EXPECT_EQ(found.owner, c.owner);
    if (c.owner == peer_owner::stranger) {
      EXPECT_EQ(found.pid, holder.pid());
      EXPECT_FALSE(process_name(found.pid).empty());
    }
    close(fd);
  }
}

class LpcpPeerTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    lpcp_peer_check = 1;
    lid_connected = 0;
    boot_delay_over = 1;
    // A LOG line waits for the connection: the first bytes lid would send.
    lid_log(5, "held for phoneapp\n");
  }
  void run_lid(int ms) {
    fake.wait_for([] { return g_last_exit_status != -1000; }, ms, [this] { lid_loop_pass(dhcp, 2); });
  }
};

// A program left on the LPCP port (a phoneapp of an earlier lid, say)
// answers in place of the one lid started: lid names it in one line,
// sends it not one byte and ends with a status that is no reboot, its own
// phoneapp killed.
TEST_F(LpcpPeerTest, AnotherProgramOnThePortGetsNothingAndEndsLid) {
  listener_process stranger(true, false, false);
  ASSERT_GT(stranger.port(), 0);
  lpcp_port = stranger.port();
  use_phoneapp_script("exec sleep 30\n");
  testing::internal::CaptureStderr();
  run_lid(5000);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_last_exit_status, kStrangerExitStatus);
  const std::string line = "lid: 127.0.0.1:" + std::to_string(lpcp_port) +
                           " is answered by another program (pid " + std::to_string(stranger.pid()) + ", ";
  const size_t at = said.find(line);
  EXPECT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find("is answered by another program", at + line.size()), std::string::npos) << said;
  EXPECT_EQ(stranger.bytes_received(5000), 0);
  EXPECT_TRUE(fake.wait_for([] { return check_phoneapp_child(); }, 5000, [] {}));
  EXPECT_NE(read_host_file("/qeltconfig/debug.xml").find("<lastexit perm=\"R\">term 9 "), std::string::npos);
}

// The phoneapp lid started, listening itself, is talked to as ever.
TEST_F(LpcpPeerTest, ItsOwnPhoneappIsTalkedTo) {
  listener_process own(true, false, false);
  ASSERT_GT(own.port(), 0);
  lpcp_port = own.port();
  phoneapp_pid = own.pid();
  ASSERT_TRUE(fake.wait_for([] { return lpcp_socket_open() && !lpcp_socket().state()->connecting &&
                                        lpcp_socket().pending_bytes() == 0; },
                            5000, [this] { lid_loop_pass(dhcp, 2); }));
  run_lid(100);
  EXPECT_EQ(g_last_exit_status, -1000);
  EXPECT_EQ(lid_connected, 1);
  lpcp_socket().reset();
  EXPECT_GT(own.bytes_received(5000), 0);
  phoneapp_pid = -9999;
}

}  // namespace
