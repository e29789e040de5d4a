// STUN discovery before a UDP REGISTER and the STUN packets on the SIP port.

#include <functional>
#include <memory>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/eventloop.h"
#include "core/ip.h"
#include "sip/registrar.h"
#include "reg_fixture.h"
#include "sip_peers.h"

namespace {

// Builds on the registration fixture with helpers that write and read STUN messages byte by byte.
// Answers are handed straight to process_stun_pdu, and what the stack sends is read back from the
// list of sent packets.
class StunTest : public RegTest {
 protected:
  // Reads a big-endian 16-bit field. The casts keep bytes above 0x7f from being sign-extended:
  // 5099 is 0x13 0xeb, and 0xeb as a signed char would spoil the sum. The caller must know that
  // both bytes exist.
  static int get16(const std::string& s, size_t at) {
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
  }
  // A Binding Response with the transaction id and a MAPPED-ADDRESS.
  static str response(const str& transaction, const char* ip, int port) {
    // The header is type 0x0101 and length 0x000c. The length leaves out the 20 header bytes and
    // counts one attribute: 4 bytes of type and length plus 8 of value. The transaction id must
    // therefore be exactly 16 bytes.
    str pdu;
    pdu.append('\x01');
    pdu.append('\x01');
    pdu.append('\0');
    pdu.append('\x0c');
    pdu.append(transaction);
    // Attribute type 1, length 8, a zero byte and family 1 for IPv4. The length is passed
    // explicitly because the array holds zero bytes. Port 40000 then follows as 0x9c 0x40.
    const char attr[] = {0, 1, 0, 8, 0, 1};
    pdu.append(attr, 6);
    pdu.append(static_cast<char>(port >> 8));
    pdu.append(static_cast<char>(port & 0xff));
    pdu.append(ip_from_text(str(ip)));
    return pdu;
  }
  // Picks the Binding Requests out of everything sent: at least a full 20-byte header, starting
  // with 0x0001. SIP text starts with a letter and Binding Responses with 0x01, so neither is
  // counted. The result holds copies and stays valid when the sent list is cleared.
  std::vector<sent_pdu> stun_sent() const {
    std::vector<sent_pdu> out;
    for (const sent_pdu& p : sent)
      if (p.data.size() >= 20 && p.data[0] == 0 && p.data[1] == 1) out.push_back(p);
    return out;
  }
};

TEST_F(StunTest, DiscoveryHoldsTheRegisterBack) {
  store->set_array_value(aid::stun_server, 1, str("127.0.0.1:3479"));
  start();
  // The sending layer holds the UDP REGISTER back until the binding is known.
  EXPECT_TRUE(registers().empty());
  EXPECT_EQ(reg().flow_transport, "udp");
  EXPECT_EQ(reg().waits_for_stun, 1);
  EXPECT_TRUE(stack->need_stun_before_register(0));  // still running
  // Asking again while discovery runs must not send a second request.
  ASSERT_EQ(stun_sent().size(), 1u);
  const sent_pdu req = stun_sent()[0];
  EXPECT_EQ(req.host, "127.0.0.1");
  EXPECT_EQ(req.port, 3479);
  EXPECT_EQ(get16(req.data, 2), 8);  // CHANGE-REQUEST only
  // The transaction id is bytes 4 to 19. It is copied by length because it may contain zero bytes,
  // and the answer has to carry it back.
  const str transaction = str(req.data.c_str() + 4, 16);

  // The answer from anyone but the server is ignored.
  stack->process_stun_pdu(response(transaction, "203.0.113.7", 40000), str("127.0.0.9"), 3479);
  // Port 0 means that no public address is known yet.
  EXPECT_EQ(reg().public_address.port, 0);
  stack->process_stun_pdu(response(transaction, "203.0.113.7", 40000), str("127.0.0.1"), 3479);
  EXPECT_EQ(reg().public_address.port, 40000);
  EXPECT_FALSE(stack->need_stun_before_register(0));
  // The accepted answer alone releases the held REGISTER; the clock has not been moved. The mapped
  // address must appear in it.
  ASSERT_EQ(registers().size(), 1u);
  EXPECT_NE(last_register().find("203.0.113.7:40000"), std::string::npos) << last_register();
}

TEST_F(StunTest, UnansweredServerLosesTheFlow) {
  store->set_array_value(aid::stun_server, 1, str("127.0.0.1"));
  start();
  stack->pending_packets.clear();
  reg().flow_transport = str("udp");
  EXPECT_TRUE(stack->need_stun_before_register(0));
  run_until(2000);
  // The first request and its repeats make five by 2000 ms. The server is given up only after
  // that, so the log is cleared here and the message must come from the last 500 ms.
  ASSERT_EQ(stun_sent().size(), 5u);
  EXPECT_EQ(stun_sent()[0].port, 3478);
  log_clear();
  run_until(2500);
  EXPECT_TRUE(logged("is not answering"));
  EXPECT_TRUE(reg().reregister_timer.armed());
}

TEST_F(StunTest, BindingRequestsAreAnsweredToTheSenderOnly) {
  // A request with RESPONSE-ADDRESS 198.51.100.1:9 from 127.0.0.1:5099.
  str pdu;
  // A Binding Request whose length 12 covers one attribute of 4 + 8 bytes.
  const char head[] = {0, 1, 0, 12};
  pdu.append(head, 4);
  pdu.append(str("0123456789abcdef"));
  const char attr[] = {0, 2, 0, 8, 0, 1, 0, 9};
  pdu.append(attr, 8);
  pdu.append(ip_from_text(str("198.51.100.1")));
  stack->process_stun_pdu(pdu, str("127.0.0.1"), 5099);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].host, "127.0.0.1");
  EXPECT_EQ(sent[0].port, 5099);
  const std::string& r = sent[0].data;
  EXPECT_EQ(get16(r, 0), 0x0101);
  EXPECT_EQ(r.substr(4, 16), "0123456789abcdef");
  // MAPPED-ADDRESS: the sender.
  EXPECT_EQ(get16(r, 20), 1);
  // Offset 26 is the port: 20 header bytes, 4 of attribute type and length, then the zero byte and
  // the family.
  EXPECT_EQ(get16(r, 26), 5099);
  // Unknown transactions and junk are only logged.
  sent.clear();
  // The first packet is well formed but carries an id the stack never sent; the second is shorter
  // than a STUN header. Neither may cause a reply.
  stack->process_stun_pdu(response(str("fedcba9876543210"), "1.2.3.4", 1), str("127.0.0.1"), 3478);
  stack->process_stun_pdu(str("\x01\x01"), str("127.0.0.1"), 3478);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(logged("Received STUN packet that could not be handled"));
}

TEST_F(StunTest, BindingRequestOnTheSipPortReachesTheStunCode) {
  str pdu;
  const char head[] = {0, 1, 0, 0};
  pdu.append(head, 4);
  pdu.append(str("0123456789abcdef"));
  const std::string body(pdu.c_str(), static_cast<size_t>(pdu.length()));
  const std::string m = "TUNNEL UDP PDU LPCP/1.1\r\nName: SIP\r\nHost: 127.0.0.1:5099\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  // The body begins with a zero byte, so the command is passed with its length; a plain C string
  // would end there. The reply goes to the address in the Host line.
  stack->on_lid_command(str(m.data(), static_cast<int>(m.size())));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(get16(sent[0].data, 0), 0x0101);
  EXPECT_EQ(sent[0].data.substr(4, 16), "0123456789abcdef");
  EXPECT_EQ(sent[0].port, 5099);
}

TEST_F(StunTest, StunKeepAliveOnOutboundUdpFlows) {
  store->set_value(sid::offer_outbound, str("on"));
  store->set_array_value(aid::keepalive_interval, 1, str("30"));
  start();
  // The long expiry keeps the refresh, due at half of it, out of the 60 s this test runs.
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  reg().flow_transport = str("udp");
  reg().flow_address = ip_from_text(str("127.0.0.1"));
  reg().flow_port = 5070;
  run_until(30000);
  ASSERT_EQ(stun_sent().size(), 1u);
  EXPECT_EQ(stun_sent()[0].port, 5070);
  // Not answered by the next one: the flow counts as lost.
  run_until(60000);
  EXPECT_EQ(reg().flow_port, 0);
  EXPECT_EQ(gui_calls("If_Registration").back(), "If_Registration REGISTRAR REFUSED 0 ");
}

// STUN servers by name, resolved by a real dnsmasq on 127.0.0.1.
class StunNameTest : public StunTest {
 protected:
  // The name server answers in real time, so the manual clock is switched off first. The deadline
  // in spin is also read from this clock and needs it to advance.
  void SetUp() override {
    StunTest::SetUp();
    clock_set_manual(false);
    dns_port = spare_udp_port();
    dns.start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
               "--port=" + std::to_string(dns_port), "--listen-address=127.0.0.1", "--bind-interfaces",
               "--pid-file=" + dns.file("pid"), "--user=root", "--local=/stun.test/",
               "--host-record=srv-target.stun.test,127.0.0.1", "--host-record=plain.stun.test,127.0.0.1",
               "--srv-host=_stun._udp.svc.stun.test,srv-target.stun.test,3490,10,10"});
    // A timeout is not reported here; the test looks at the port again and skips if the server is
    // absent.
    spin([&] { return udp_port_taken(dns_port); }, 20000);
    resolver = std::make_unique<dns_resolver>();
    resolver->set_servers(list<str>{str(("127.0.0.1:" + std::to_string(dns_port)).c_str())});
    resolver->set_keep_empty_answers(true);
    resolver->set_retry(300, 1);
    resolver->set_sender();
    stack->resolver = resolver.get();
  }
  // The stack holds only a plain pointer to the resolver, so that pointer is cleared before the
  // resolver is destroyed, while the stack still exists.
  void TearDown() override {
    stack->resolver = nullptr;
    resolver.reset();
    StunTest::TearDown();
  }
  // Runs the event loop until the condition holds or the time is up. The condition is tested
  // first, so one that already holds returns true without a pass.
  bool spin(const std::function<bool()>& done, int ms = 5000) {
    const int64_t end = clock_now_ms() + ms;
    while (!done()) {
      if (clock_now_ms() > end) return false;
      EventLoop::pass(10);
    }
    return true;
  }
  peer_process dns;
  std::unique_ptr<dns_resolver> resolver;
  int dns_port = 0;
};

TEST_F(StunNameTest, ServerNamesAreResolved) {
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  struct {
    const char* setting;
    int port;  // where the Binding Request goes; 0: nowhere
  } cases[] = {
      {"svc.stun.test", 3490},          // SRV record: its target and port
      {"plain.stun.test", 3478},        // no SRV record: the name, default port
      {"plain.stun.test:3495", 3495},   // a port given: the address only
      {"missing.stun.test:3495", 0},    // no address
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    sent.clear();
    // The cases share one identity, so the address, tries and timer left by the previous case are
    // reset before the next name is set.
    reg().stun_server = host_port();
    reg().stun_tries = 0;
    reg().stun_timer.stop();
    store->set_array_value(aid::stun_server, 1, str(c.setting));
    reg().flow_transport = str("udp");
    // True even for the name without an address, because the lookup is still running; that failure
    // shows up later in the log.
    EXPECT_TRUE(stack->need_stun_before_register(0));
    if (c.port == 0) {
      EXPECT_TRUE(spin([&] { return logged("cannot get ip address of stunserver missing.stun.test:3495"); }));
      EXPECT_TRUE(stun_sent().empty());
      EXPECT_EQ(reg().stun_tries, 0);
      continue;
    }
    ASSERT_TRUE(spin([&] { return !stun_sent().empty(); }));
    EXPECT_EQ(stun_sent()[0].host, "127.0.0.1");
    EXPECT_EQ(stun_sent()[0].port, c.port);
    // Counts the tries still left: four after the first request, five in all. Without an address
    // no try is started and it stays 0.
    EXPECT_EQ(reg().stun_tries, 4);
  }
}

}  // namespace
