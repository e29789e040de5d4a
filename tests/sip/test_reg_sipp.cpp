// Registration against a real registrar: sipp on 127.0.0.1 with the
// scenario tests/e2e/register_uas.xml. The stack runs on the manual clock;
// its packets go out through a UDP socket of the test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "reg_fixture.h"
#include "sip_peers.h"

namespace {

int bound_udp_socket(int& port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

class RegSippTest : public RegTest {
 protected:
  void SetUp() override {
    RegTest::SetUp();
    // The build may record __FILE__ relative to the build tree (compiler
    // cache), so the scenario is found from the source root ctest passes.
    const char* source_root = std::getenv("PHONE_SOURCE_DIR");
    scenario = std::filesystem::path(source_root != nullptr ? source_root : PHONE_TEST_SOURCE_ROOT) / "tests" / "e2e" /
               "register_uas.xml";
    if (!std::filesystem::exists(scenario)) GTEST_FAIL() << "scenario missing: " << scenario;
    if (access("/usr/bin/sipp", X_OK) != 0) GTEST_SKIP() << "sipp (sip-tester) is not installed";
    sock = bound_udp_socket(local_port);
    ASSERT_GE(sock, 0);
    int probe = bound_udp_socket(registrar_port);
    ASSERT_GE(probe, 0);
    close(probe);
    store->set_value(sid::ip_adr, str("127.0.0.1"));
    store->set_value(sid::sip_port, str(local_port, 0));
    const std::string host = "127.0.0.1:" + std::to_string(registrar_port);
    set_account(1, "alice", host.c_str());
    set_account(2, "bob", host.c_str());
    store->set_array_value(aid::user_pass, 2, str("wrong"));
    // sipp binds its RTP echo ports at start: give each run its own.
    const std::string media_port = std::to_string(spare_media_port());
    sipp = fork();
    if (sipp == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string p = std::to_string(registrar_port);
      execl("/usr/bin/sipp", "sipp", "-sf", scenario.c_str(), "-i", "127.0.0.1", "-p", p.c_str(), "-nostdin",
            "-t", "u1", "-mp", media_port.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_GT(sipp, 0);
    // A loaded machine may take a while to start sipp: wait until it holds
    // the registrar port, so the first REGISTER is not lost.
    ASSERT_TRUE(wait_for_port_taken(registrar_port)) << "sipp did not start";
  }
  static bool wait_for_port_taken(int port) {
    for (int i = 0; i < 200; ++i) {
      if (udp_port_taken(port)) return true;
      usleep(50000);
    }
    return false;
  }
  void TearDown() override {
    if (sipp > 0) {
      kill(sipp, SIGTERM);
      waitpid(sipp, nullptr, 0);
    }
    if (sock >= 0) close(sock);
    RegTest::TearDown();
  }
  // Sends what the stack queued since the last call to the registrar.
  void flush() {
    for (; forwarded < sent.size(); ++forwarded) {
      const sent_pdu& p = sent[forwarded];
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<uint16_t>(p.port));
      inet_pton(AF_INET, p.host.c_str(), &to.sin_addr);
      sendto(sock, p.data.data(), p.data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  // Forwards the stack's packets and hands it the registrar's answers until
  // `done` holds or 5 s pass.
  template <typename Done>
  bool exchange(Done done) {
    for (int i = 0; i < 100 && !done(); ++i) {
      flush();
      pollfd pfd{sock, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      char buf[8192];
      ssize_t n = recv(sock, buf, sizeof buf, 0);
      if (n <= 0) continue;
      sip_message m(str(buf, static_cast<int>(n)));
      if (!m.is_request && m.status >= 200) stack->pending_packets.clear();
      stack->process_register_response(m, str("udp"), str("127.0.0.1"), registrar_port);
    }
    flush();
    return done();
  }

  // Writes what the phone sent into a pcap (raw IPv4) and lets tshark look
  // for malformed fields; returns its findings (empty when clean).
  std::string tshark_findings() {
    if (access("/usr/bin/tshark", X_OK) != 0) return std::string();
    const std::string path = "/tmp/sipreg_sent_" + std::to_string(getpid()) + ".pcap";
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    u32(0xa1b2c3d4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(101);  // raw IP
    for (const sent_pdu& p : sent) {
      std::string pkt(28, '\0');
      const uint16_t total = static_cast<uint16_t>(28 + p.data.size());
      pkt[0] = 0x45;
      pkt[2] = static_cast<char>(total >> 8);
      pkt[3] = static_cast<char>(total & 0xff);
      pkt[8] = 64;
      pkt[9] = 17;
      const char lo[4] = {127, 0, 0, 1};
      pkt.replace(12, 4, lo, 4);
      pkt.replace(16, 4, lo, 4);
      uint32_t sum = 0;
      for (int i = 0; i < 20; i += 2) sum += (static_cast<unsigned char>(pkt[i]) << 8) | static_cast<unsigned char>(pkt[i + 1]);
      while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
      const uint16_t ck = static_cast<uint16_t>(~sum);
      pkt[10] = static_cast<char>(ck >> 8);
      pkt[11] = static_cast<char>(ck & 0xff);
      const uint16_t udp_len = static_cast<uint16_t>(8 + p.data.size());
      pkt[20] = static_cast<char>(local_port >> 8);
      pkt[21] = static_cast<char>(local_port & 0xff);
      pkt[22] = static_cast<char>(p.port >> 8);
      pkt[23] = static_cast<char>(p.port & 0xff);
      pkt[24] = static_cast<char>(udp_len >> 8);
      pkt[25] = static_cast<char>(udp_len & 0xff);
      pkt += p.data;
      u32(0);
      u32(0);
      u32(static_cast<uint32_t>(pkt.size()));
      u32(static_cast<uint32_t>(pkt.size()));
      f.write(pkt.data(), static_cast<std::streamsize>(pkt.size()));
    }
    f.close();
    const std::string cmd = "/usr/bin/tshark -n -r " + path + " -d udp.port==" + std::to_string(registrar_port) +
                            ",sip -Y '_ws.malformed || _ws.expert.severity >= warning || !sip' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
      pclose(pipe);
    }
    std::remove(path.c_str());
    return out;
  }

  std::filesystem::path scenario;
  int sock = -1;
  int local_port = 0;
  int registrar_port = 0;
  pid_t sipp = -1;
  size_t forwarded = 0;
};

TEST_F(RegSippTest, RegisterRefreshAndRemove) {
  start(0);
  ASSERT_TRUE(exchange([this] { return reg(0).registered != 0; }));
  EXPECT_EQ(reg(0).expires, 20);
  EXPECT_EQ(gui_calls("If_Registration"), std::vector<std::string>{"If_Registration REGISTRAR CONFIRMED 0 OK"});
  ASSERT_EQ(registers().size(), 2u);
  EXPECT_FALSE(header(registers()[1], "Authorization").empty());

  // The refresh is due at half the expiry, before the binding runs out.
  run_until(9999);
  EXPECT_EQ(registers().size(), 2u);
  run_until(10000);
  ASSERT_EQ(registers().size(), 3u);
  ASSERT_TRUE(exchange([this] { return registers().size() == 4u && reg(0).answered; }));
  EXPECT_TRUE(reg(0).registered);
  EXPECT_EQ(gui_calls("If_Registration").size(), 2u);

  stack->unregister_identity(0, true, 0);
  ASSERT_TRUE(exchange([this] { return !gui_calls("If_logoff").empty(); }));
  EXPECT_EQ(header(last_register(), "Expires"), "0");
  EXPECT_FALSE(reg(0).registered);
  EXPECT_EQ(tshark_findings(), "");
}

TEST_F(RegSippTest, WrongPasswordEndsRefused) {
  start(1);
  ASSERT_TRUE(exchange([this] { return !reg(1).status_text.empty(); }));
  EXPECT_EQ(S(reg(1).status_text), "Unauthorized");
  EXPECT_FALSE(reg(1).registered);
  EXPECT_EQ(registers().size(), 2u);  // the challenge is answered once only
  run_until(10000);
  EXPECT_EQ(gui_calls("If_Registration"), std::vector<std::string>{"If_Registration REGISTRAR REFUSED 1 Unauthorized"});
}

}  // namespace
