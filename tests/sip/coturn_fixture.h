#pragma once
// coturn started on 127.0.0.1 for one test (STUN and TURN with one
// long-term user), a UDP socket to talk to it, and its end afterwards.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "core/str.h"
#include "tests/support/loopback_port.h"
#include "tests/support/peer_process.h"

// coturn on 127.0.0.1 (STUN and TURN, one long-term user, loopback
// peers allowed) in a folder of its own; stopped and cleaned up when the
// object goes.
class coturn_server {
 public:
  static constexpr const char* kRealm = "phone.test";

  ~coturn_server() { stop(); }
  // False (with the reason) when coturn is not installed or did not start.
  bool start(const std::string& user, const std::string& password, std::string& why) {
    if (access("/usr/bin/turnserver", X_OK) != 0) {
      why = "coturn is not installed (scripts/setup)";
      return false;
    }
    char dir_template[] = "/tmp/coturn-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return false;
    dir_ = dir_template;
    port_ = spare_udp_port();
    if (port_ <= 0) return false;
    const int relay_low = 20000 + (port_ % 20000);
    turn_.start({"/usr/bin/turnserver", "-n", "--listening-ip=127.0.0.1", "--listening-port=" + std::to_string(port_),
                 "--relay-ip=127.0.0.1", "--no-tls", "--no-dtls", "--no-cli", "--log-file=stdout", "--simple-log",
                 "--lt-cred-mech", "--user=" + user + ":" + password, std::string("--realm=") + kRealm,
                 "--userdb=" + dir_ + "/turndb", "--pidfile=" + dir_ + "/pid", "--allow-loopback-peers",
                 "--min-port=" + std::to_string(relay_low), "--max-port=" + std::to_string(relay_low + 50)});
    if (!turn_.running()) return false;
    // Ready once it holds its port.
    for (int i = 0; i < 100 && !udp_port_taken(port_); ++i) usleep(50 * 1000);
    why = "coturn did not start";
    return udp_port_taken(port_);
  }
  void stop() {
    turn_.stop(SIGTERM);
    if (dir_.empty()) return;
    unlink((dir_ + "/turndb").c_str());
    unlink((dir_ + "/pid").c_str());
    rmdir(dir_.c_str());
    dir_.clear();
  }
  int port() const { return port_; }

 private:
  std::string dir_;
  int port_ = 0;
  peer_process turn_;
};

class CoturnTest : public ::testing::Test {
 protected:
  static constexpr const char* kUser = "alice";
  static constexpr const char* kPassword = "secret";
  static constexpr const char* kRealm = coturn_server::kRealm;

  void SetUp() override {
    std::string why;
    if (!server_.start(kUser, kPassword, why)) {
      if (access("/usr/bin/turnserver", X_OK) != 0) GTEST_SKIP() << why;
      FAIL() << why;
    }
    port_ = server_.port();
    sock_ = bound_loopback_socket(SOCK_DGRAM, local_port_);
    ASSERT_GE(sock_, 0);
  }

  void TearDown() override {
    if (sock_ >= 0) close(sock_);
    server_.stop();
  }

  void send_to_turn(const str& pdu) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    ASSERT_EQ(sendto(sock_, pdu.data(), static_cast<size_t>(pdu.length()), 0, reinterpret_cast<sockaddr*>(&a),
                     sizeof a),
              pdu.length());
  }

  // The next datagram within ms; empty when none came.
  str receive(int ms = 3000) {
    pollfd p{sock_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return str();
    char buf[2048];
    const ssize_t n = recv(sock_, buf, sizeof buf, 0);
    return n > 0 ? str(buf, static_cast<int>(n)) : str();
  }

  // Sends the request and waits for the answer, sending again each second
  // for up to 20 s (UDP on loopback rarely loses one, but a server that
  // holds its port may still be starting on a busy machine).
  // An answer to an earlier request sent again (late, on a busy machine)
  // is passed over: only the one with this request's transaction id counts.
  str exchange(const str& pdu) {
    for (int i = 0; i < 20; ++i) {
      send_to_turn(pdu);
      for (str answer = receive(1000); !answer.empty(); answer = receive(1000))
        if (same_transaction(answer, pdu)) return answer;
    }
    return str();
  }

  static bool same_transaction(const str& a, const str& b) {
    return a.length() >= 20 && b.length() >= 20 && memcmp(a.data() + 4, b.data() + 4, 16) == 0;
  }

  coturn_server server_;
  int port_ = 0;
  int local_port_ = 0;
  int sock_ = -1;
};
