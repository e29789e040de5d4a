// The TFTP client: against tftpd-hpa through a stand-in for lid's UDP
// tunnels, and on the manual clock with injected datagrams for what a real
// server does not do on request (falling silent, a second sender).

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/message.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "webclient/tftpclient.h"
#include "client_fixture.h"

namespace {

// lid's side of the tunnels: every LPCP message the client sends is kept;
// with `forward` set, SETUP opens a real UDP socket, PDU sends the body to
// the Remote and CLOSE closes it, and datagrams that arrive are handed to
// the client as lid would.
class tunnels {
 public:
  // The client's links take plain functions without a context argument, so the live object is
  // found through this static pointer. It is returned by reference so that the constructor and
  // destructor can set it; only one tunnels object can be current at a time.
  static tunnels*& current() {
    static tunnels* t = nullptr;
    return t;
  }
  // The tests declare the tunnels after the client, so they are destroyed first; a message sent
  // after that finds no object and is dropped.
  static void send_lpcp(const str& message) {
    if (current() != nullptr) current()->on_message(message);
  }
  // The counter is raised before it is read, so the first number handed out is 1.
  static str next_cseq() { return current() != nullptr ? str(++current()->cseq, 0) : str("0"); }

  explicit tunnels(tftpclient& client, bool forward) : client_(client), forward_(forward) { current() = this; }
  // Sockets whose CLOSE never came are closed here, so a test that stops early leaks no
  // descriptors.
  ~tunnels() {
    for (auto& [name, fd] : sockets_) close(fd);
    current() = nullptr;
  }

  void on_message(const str& message) {
    // Kept before the forward check, so that counts and bodies can be tested in both modes.
    messages.push_back(message);
    if (!forward_) return;
    str line = message.line(0);
    str name = str::header_value(message, "Name");
    if (line.starts_with("TUNNEL UDP SETUP", true)) {
      int port = 0;
      sockets_[name.c_str()] = bound_loopback_socket(SOCK_DGRAM, port);
    } else if (line.starts_with("TUNNEL UDP CLOSE", true)) {
      auto it = sockets_.find(name.c_str());
      if (it != sockets_.end()) {
        close(it->second);
        sockets_.erase(it);
      }
    } else if (line.starts_with("TUNNEL UDP PDU", true)) {
      auto it = sockets_.find(name.c_str());
      str remote = str::header_value(message, "Remote");
      sockaddr_in to{};
      to.sin_family = AF_INET;
      // Remote has the form address:port; field 1 is the port and field 0 the address.
      to.sin_port = htons(static_cast<uint16_t>(remote.field(1, ':').to_int(0)));
      inet_pton(AF_INET, remote.field(0, ':').c_str(), &to.sin_addr);
      str body = message_body(message);
      // A datagram for a tunnel that is not open is silently dropped.
      if (it != sockets_.end())
        sendto(it->second, body.data(), static_cast<size_t>(body.length()), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof(to));
    }
  }
  // Hands what arrived on the open tunnels to the client.
  void pump() {
    // The loop runs over a copy: handing over a packet can make the client send CLOSE at once,
    // which comes back through on_message and erases from sockets_. Iterating the map itself would
    // then use an invalid iterator.
    for (auto& [name, fd] : std::map<std::string, int>(sockets_)) {
      char buf[1024];
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      // Reads at most one datagram per tunnel without blocking; the caller pumps again for more.
      // The buffer holds a full TFTP data packet, 4 + 512 bytes.
      ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      char ip[32];
      inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
      // The length is passed on because TFTP packets contain zero bytes, from the first byte on.
      client_.on_udp_packet(str(buf, static_cast<int>(n)), str::format("%S:%d", ip, ntohs(from.sin_port)),
                            name.c_str());
    }
  }
  int count(const char* start) const {
    int n = 0;
    for (const str& m : messages) n += m.starts_with(start, true) ? 1 : 0;
    return n;
  }
  // The bodies of the datagrams sent, in order.
  std::vector<str> datagrams() const {
    std::vector<str> out;
    for (const str& m : messages)
      if (m.starts_with("TUNNEL UDP PDU", true)) out.push_back(message_body(m));
    return out;
  }
  std::vector<str> messages;
  int cseq = 0;

 private:
  tftpclient& client_;
  bool forward_;
  std::map<std::string, int> sockets_;
};

class TftpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    results().clear();
  }
  void TearDown() override {
    // Teardown also runs after a failed ASSERT, so a manual clock never stays on for the next
    // test.
    clock_set_manual(false);
    log_set_stderr(true);
  }
  void link(tftpclient& client) {
    tftp_links l;
    l.send_lpcp = &tunnels::send_lpcp;
    l.next_cseq = &tunnels::next_cseq;
    client.set_links(l);
  }
  // Builds a packet from its header bytes and a tail: {0, 4, 0, 1} is opcode 4, an
  // acknowledgement, for block 1.
  static str packet(std::initializer_list<int> head, const str& tail = str()) {
    str p;
    for (int b : head) p += static_cast<char>(b);
    return p + tail;
  }
  static void advance(int ms) {
    // The clock has to move first; runDue then fires the timers that the step made due.
    clock_advance_ms(ms);
    timeout::runDue();
  }
};

// tftpd-hpa serving a folder of its own on a spare port.
class tftpd_peer {
 public:
  // Started on first use and shared by later callers until the process ends.
  static tftpd_peer& get() {
    static tftpd_peer peer;
    return peer;
  }
  ~tftpd_peer() {
    process_.stop();
    std::string rm = "rm -rf " + dir_;
    (void)system(rm.c_str());
  }
  int port() const { return port_; }
  const std::string& file(const char* name) { return files_[name]; }

 private:
  tftpd_peer() {
    char tmpl[] = "/tmp/tftpd-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::string mk = "mkdir -p " + dir_ + "/cfg && chmod -R a+rX " + dir_;
    (void)system(mk.c_str());
    // The sizes pick the ways a transfer ends: no data at all, exactly one full block, and a short
    // last block (1000 = 512 + 488).
    for (int size : {0, 512, 1000}) {
      std::string name = "cfg/f" + std::to_string(size);
      std::string content;
      // The letters repeat every 26 bytes, and 512 is no multiple of 26: byte 0 is "a", byte 512
      // is "w". Lost, repeated or swapped blocks therefore change the text.
      for (int i = 0; i < size; ++i) content += static_cast<char>('a' + (i * 7) % 26);
      std::ofstream(dir_ + "/" + name) << content;
      files_[name] = content;
    }
    (void)system(("chmod -R a+rX " + dir_).c_str());
    port_ = spare_udp_port();
    process_.start({"in.tftpd", "-L", "-4", "-a", "127.0.0.1:" + std::to_string(port_), "-s", dir_});
    // Waits up to 2 s (100 * 20 ms) for the server to bind its port; an earlier request would
    // reach no listener.
    for (int i = 0; i < 100 && !udp_port_taken(port_); ++i) usleep(20000);
  }
  peer_process process_;
  std::string dir_;
  std::map<std::string, std::string> files_;
  int port_ = 0;
};

TEST_F(TftpTest, FilesFromTftpdAndAMissingOneOneAfterTheOther) {
  tftpd_peer& server = tftpd_peer::get();
  ASSERT_TRUE(udp_port_taken(server.port())) << "tftpd-hpa did not start";
  tftpclient client;
  tunnels lid(client, true);
  link(client);
  const char* names[] = {"cfg/f0", "cfg/f512", "cfg/f1000", "cfg/missing"};
  std::vector<int> started;
  for (const char* name : names)
    started.push_back(client.fetch(WebUri(str::format("tftp://127.0.0.1:%d/%S", server.port(), name), true, true),
                                   record_result, name));
  // 0 means the request started at once, 2 that it was queued behind the running one.
  EXPECT_EQ(started, (std::vector<int>{0, 2, 2, 2}));
  EXPECT_EQ(client.queued_requests(), 3);
  // Nothing else reads the sockets, so the condition itself pumps them on every pass.
  ASSERT_TRUE(spin([&] {
    lid.pump();
    return results().size() >= 4;
  }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results()[i].tag.view(), names[i]);
    EXPECT_EQ(results()[i].code, 200) << names[i];
    EXPECT_EQ(std::string(results()[i].body.view()), server.file(names[i])) << names[i];
  }
  EXPECT_EQ(results()[3].code, 404);
  EXPECT_TRUE(results()[3].body.empty());
  // One tunnel per request, TC1 to TC4, each closed before the next opens.
  EXPECT_EQ(lid.count("TUNNEL UDP SETUP"), 4);
  EXPECT_EQ(lid.count("TUNNEL UDP CLOSE"), 4);
  EXPECT_EQ(str::header_value(lid.messages.back(), "Name").view(), "TC4");
  // The read request names the path without a leading "/", in octet mode.
  EXPECT_EQ(lid.datagrams()[0], packet({0, 1}, str("cfg/f0", 6) + str('\0', 1) + "octet" + str('\0', 1)));
  // 512 bytes end with an empty block; 1000 with blocks of 512 and 488.
  EXPECT_TRUE(logged("Ack 0 bytes on packet 2"));
  EXPECT_TRUE(logged("Ack 488 bytes on packet 2"));
}

TEST_F(TftpTest, SilentServerGetsSixRequestsThen408) {
  clock_set_manual(true);
  tftpclient client;
  tunnels lid(client, false);
  link(client);
  EXPECT_EQ(client.fetch(WebUri(str("tftp://192.0.2.7/dir/file.cfg"), true, true), record_result, "silent"), 0);
  // Requests go out at 0, 5, 10, 15, 20 and 25 s. Five steps therefore end with the sixth request
  // sent and still no result; the step to 30 s gives up.
  for (int i = 0; i < 5; ++i) advance(5000);
  EXPECT_TRUE(results().empty());
  advance(5000);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 408);
  std::vector<str> sent = lid.datagrams();
  ASSERT_EQ(sent.size(), 6u);
  for (const str& d : sent) EXPECT_EQ(d, sent[0]);
  // Message 0 is the SETUP, message 1 the first datagram. The address names no port, so it goes to
  // 69, the TFTP port.
  EXPECT_EQ(str::header_value(lid.messages[1], "Remote").view(), "192.0.2.7:69");
  EXPECT_EQ(lid.count("TUNNEL UDP CLOSE"), 1);
}

TEST_F(TftpTest, TransferLocksToTheFirstReplyAndEndsWhenItFallsSilent) {
  clock_set_manual(true);
  tftpclient client;
  tunnels lid(client, false);
  link(client);
  client.fetch(WebUri(str("tftp://192.0.2.7/big.bin"), true, true), record_result, "big");
  // Opcode 3, block 1, with a full 512 bytes: a shorter block would end the transfer here.
  str block1 = packet({0, 3, 0, 1}, str('x', 512));
  client.on_udp_packet(block1, "192.0.2.7:40001");
  EXPECT_EQ(lid.datagrams().back(), packet({0, 4, 0, 1}));
  // The server answers from a port of its own choice, and from then on the client sends there and
  // no longer to port 69.
  EXPECT_EQ(str::header_value(lid.messages.back(), "Remote").view(), "192.0.2.7:40001");

  // Another sender is told off and not taken.
  client.on_udp_packet(packet({0, 3, 0, 2}, str('y', 100)), "192.0.2.66:5555");
  // Opcode 5 with error code 5, sent to the stranger's address while the transfer itself goes on.
  EXPECT_EQ(lid.datagrams().back(), packet({0, 5, 0, 5}, str("Unknown transfer ID") + str('\0', 1)));
  EXPECT_EQ(str::header_value(lid.messages.back(), "Remote").view(), "192.0.2.66:5555");
  EXPECT_TRUE(results().empty());

  // A repeated block is acknowledged again, not appended twice.
  client.on_udp_packet(block1, "192.0.2.7:40001");
  EXPECT_TRUE(logged("Repeat Ack 512 bytes on packet 1"));

  // Silence: the last acknowledgement is resent, then the request ends.
  size_t before = lid.datagrams().size();
  // The first five steps each resend the acknowledgement, the sixth ends the request, hence before
  // + 5 datagrams. What had arrived by then is still handed over with the 408.
  for (int i = 0; i < 6; ++i) advance(5000);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 408);
  EXPECT_EQ(results()[0].body.length(), 512);
  EXPECT_EQ(lid.datagrams().size(), before + 5);
  EXPECT_EQ(lid.datagrams().back(), packet({0, 4, 0, 1}));
}

TEST_F(TftpTest, ErrorsIcmpAndLongNames) {
  struct ending {
    const char* what;
    int expected;
  };
  tftpclient client;
  tunnels lid(client, false);
  link(client);
  client.fetch(WebUri(str("tftp://192.0.2.7/a"), true, true), record_result, "e1");
  // The result is recorded inside this call, so the next fetch finds the client idle and starts at
  // once. TFTP error 1 becomes 404 and error 2 becomes 444.
  client.on_udp_packet(packet({0, 5, 0, 1}, str("File not found") + str('\0', 1)), "192.0.2.7:1");
  client.fetch(WebUri(str("tftp://192.0.2.7/b"), true, true), record_result, "e2");
  client.on_udp_packet(packet({0, 5, 0, 2}, str("Access violation") + str('\0', 1)), "192.0.2.7:1");
  client.fetch(WebUri(str("tftp://192.0.2.7/c"), true, true), record_result, "icmp");
  client.on_icmp_error();
  client.fetch(WebUri(str("tftp://192.0.2.7/") + str('n', 100), true, true), record_result, "long");
  client.fetch(WebUri(str("tftp://192.0.2.7/d"), true, true), record_result, "after");
  const ending expected[] = {{"e1", 404}, {"e2", 444}, {"icmp", 500}, {"long", 400}};
  // Four results for five requests: "after" has had no reply yet. It shows that a refused long
  // name does not block the queue.
  ASSERT_EQ(results().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(results()[i].tag.view(), expected[i].what);
    EXPECT_EQ(results()[i].code, expected[i].expected) << expected[i].what;
  }
  EXPECT_EQ(client.state(), tftpclient::state_t::Reading) << "the next request runs";
}

}  // namespace
