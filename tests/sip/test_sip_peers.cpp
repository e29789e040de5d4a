// The transport against real peers on 127.0.0.1: dnsmasq serving NAPTR,
// SRV and A records, and sipp user agents that answer, stay silent or
// challenge.

#include <functional>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "crypto/digest.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip_peers.h"
#include "sip_stack_fixture.h"

namespace {

// One OPTIONS is answered with a 200 that echoes Via, From, Call-ID and CSeq, so that the stack
// can match it to its request. The closing pause holds the call open for 300 ms before sipp,
// started for one call, ends.
const char kAnswerOptions[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
  <recv request="OPTIONS" />
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]u1
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <pause milliseconds="300"/>
</scenario>
)";

// Takes the INVITE and never answers. The pause of 4500 ms outlasts the 3200 ms after which the
// stack gives up at a T1 of 50 ms, so sipp is still there to log the last retransmission.
const char kSilentInvite[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="silent">
  <recv request="INVITE" />
  <pause milliseconds="4500"/>
</scenario>
)";

// The first REGISTER gets a 401, the second is checked with verifyauth. If it holds, the nop jumps
// to "good" and the 200; otherwise the script falls through to the 403, whose next="done" steps
// over the 200. The status alone therefore tells whether sipp accepted the digest.
const char kChallenge[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="challenge">
  <recv request="REGISTER" />
  <send><![CDATA[
SIP/2.0 401 Unauthorized
[last_Via:]
[last_From:]
[last_To:];tag=[pid]c1
[last_Call-ID:]
[last_CSeq:]
WWW-Authenticate: Digest realm="127.0.0.1", nonce="0a1b2c3d4e5f60718293a4b5c6d7e8f9", qop="auth", opaque="op1"
Content-Length: 0

]]></send>
  <recv request="REGISTER" auth="true">
    <action>
      <verifyauth assign_to="authvalid" username="alice" password="s3cret" />
    </action>
  </recv>
  <nop hide="true" test="authvalid" next="good" />
  <send next="done"><![CDATA[
SIP/2.0 403 Forbidden
[last_Via:]
[last_From:]
[last_To:];tag=[pid]c1
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <label id="good" />
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]c1
[last_Call-ID:]
[last_CSeq:]
Contact: [last_Contact:]
Expires: 60
Content-Length: 0

]]></send>
  <label id="done" />
  <pause milliseconds="300"/>
</scenario>
)";

// Runs the stack on a real UDP socket and the real clock, with the lid commands it issues recorded
// in lpcp. Tests start their peers, send with stack->send_packet and then turn the event loop with
// spin until the observer has collected the expected message or the log shows the expected line.
class SipPeerTest : public SipLogTest {
 protected:
  // Settings, lpcp, the loopback permission and the observer are all in place before init(). The
  // port is not fixed here: the test reads the one the socket was bound to and checks that the
  // stack wrote the same number back to its settings.
  void SetUp() override {
    SipLogTest::SetUp();
    // The peers are separate processes that run in real time, so a manually advanced clock would
    // not fit their pauses and answers.
    clock_set_manual(false);
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    store->set_value(sid::ip_adr, str("127.0.0.1"));
    // A T1 of 50 ms instead of the default 500 shortens a full INVITE schedule from 32 s to 3.2 s.
    store->set_value(sid::sip_retry_t1, str("50"));
    stack = std::make_unique<sip_interface>(store.get());
    stack->lpcp = &lpcp;
    stack->loopback_allowed = true;
    stack->receive_observer = &on_received;
    stack->receive_context = this;
    stack->init();
    ASSERT_EQ(stack->udp_socket.state(), kTplConnected);
    sip_port = stack->udp_socket.localAddress().port();
    EXPECT_EQ(S(store->get_value(sid::sip_port)), std::to_string(sip_port));
    ASSERT_EQ(lpcp.starting("TUNNEL ICMP LISTEN").size(), 1u);
  }
  // The stack holds a raw pointer to the resolver, so it is destroyed while the resolver still
  // exists.
  void TearDown() override {
    stack.reset();
    resolver.reset();
    SipLogTest::TearDown();
  }
  // Static because the stack takes a plain function and a context pointer. The text is parsed into
  // a message of the test's own, and on_message gets a reference into the vector, valid only until
  // the next packet is appended.
  static void on_received(void* ctx, const str& packet, const str&, const str&, int) {
    auto* t = static_cast<SipPeerTest*>(ctx);
    t->received.push_back(sip_message(packet));
    if (t->on_message) t->on_message(t->received.back());
  }
  // Evaluates done before each pass of the event loop, so a condition that already holds returns
  // at once, and a predicate with side effects, such as a fake lid, does its work every turn. The
  // deadline is looked at only between passes and can be overrun by one. A predicate that is
  // always false makes this a plain wait during which the stack keeps running.
  bool spin(const std::function<bool()>& done, int ms = 8000) {
    int64_t end = clock_now_ms() + ms;
    while (!done()) {
      if (clock_now_ms() > end) return false;
      EventLoop::pass(10);
    }
    return true;
  }
  // Looks through everything received so far, since later messages may follow the one wanted. The
  // list is not cleared within a test, so a status once seen stays seen.
  bool got_status(int status) {
    for (const sip_message& m : received)
      if (!m.is_request && m.status == status) return true;
    return false;
  }
  // False means that sipp is not installed or did not bind its port within 20 s; callers then skip
  // the test. The scenario must be written before the start, and the port is chosen here so that
  // the test can address sipp and watch for the moment it is taken.
  bool start_sipp(peer_process& p, const char* scenario, int& port) {
    if (system("command -v sipp > /dev/null 2>&1") != 0) return false;
    p.write("scenario.xml", scenario);
    port = spare_udp_port();
    p.start({"sipp", "-sf", p.file("scenario.xml"), "-i", "127.0.0.1", "-p", std::to_string(port), "-m", "1",
             "-nostdin", "-trace_msg", "-message_file", p.file("messages.log"), "-timeout", "20s"});
    return spin([&] { return udp_port_taken(port); }, 20000);
  }
  void start_dnsmasq(peer_process& p, int sipp_port, int dead_port) {
    dns_port = spare_udp_port();
    std::string sp = std::to_string(sipp_port), dp = std::to_string(dead_port);
    p.start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--port=" + std::to_string(dns_port),
             "--listen-address=127.0.0.1", "--bind-interfaces", "--pid-file=" + p.file("pid"), "--user=root",
             "--local=/sip.test/", "--host-record=uas.sip.test,127.0.0.1", "--host-record=dead.sip.test,127.0.0.1",
             "--srv-host=_sip._udp.plain.sip.test,uas.sip.test," + sp + ",10,10",
             "--srv-host=_sips._tcp.plain.sip.test",  // "." target: no TLS service
             "--naptr-record=naptr.sip.test,10,10,s,SIP+D2U,,_sip._udp.naptr.sip.test",
             "--naptr-record=naptr.sip.test,20,10,s,SIP+D2T,,_sip._tcp.naptr.sip.test",
             "--srv-host=_sip._udp.naptr.sip.test,dead.sip.test," + dp + ",5,10",
             "--srv-host=_sip._udp.naptr.sip.test,uas.sip.test," + sp + ",10,10",
             "--naptr-record=4.3.2.1.e164.sip.test,10,10,u,E2U+sip,!^.*$!sip:enum@uas.sip.test!",
             "--naptr-record=loop.sip.test,10,10,u,SIP+D2U,!^.*$!sip:again@loop.sip.test!"});
    // The result is not used here: each caller tests udp_port_taken(dns_port) itself, because a
    // skip has to be issued from the test body.
    spin([&] { return udp_port_taken(dns_port); }, 20000);
    resolver = std::make_unique<dns_resolver>();
    resolver->set_servers(list<str>{str(("127.0.0.1:" + std::to_string(dns_port)).c_str())});
    resolver->set_keep_empty_answers(true);
    // Called without an argument here; DnsThroughTheLidTunnel later replaces the sender with the
    // stack's tunnel.
    resolver->set_sender();
    stack->resolver = resolver.get();
  }
  sip_message options(const std::string& ruri) {
    sip_message m(1, from_to_spec(str("<sip:alice@127.0.0.1>;tag=t1")), from_to_spec(str(("<" + ruri + ">").c_str())),
                  str(("cid-" + std::to_string(++calls) + "@127.0.0.1").c_str()), str("1"), str("OPTIONS"));
    m.request_uri = str(ruri.c_str());
    m.identity = 0;
    // The placeholder is filled in when the message is sent; AnsweringUasOverUdp finds the real
    // address and port in its place.
    m.contact.push_back(from_to_spec(str("<sip:alice@{x-qelt-contact}>")));
    return m;
  }
  // Recovers from the log the order in which the stack worked through its route entries, reduced
  // to the first two words: "a udp uas.sip.test 5070" becomes "a udp". Only neighbouring
  // duplicates are merged, so an entry that comes up again after a different one is listed twice.
  std::vector<str> routed_entries() {
    std::vector<str> out;
    for (int i = 0; i < log_line_count(); ++i) {
      str line = log_get_line(i);
      // The marker is 8 characters long, hence the at + 8 below.
      int at = line.find(str(": entry="), true);
      if (at < 0) continue;
      // An entry that waited for DNS is logged again when the answer is in.
      str kind = line.substr(at + 8).field(0, ' ') + " " + line.substr(at + 8).field(1, ' ');
      if (out.empty() || !out.back().equals(kind, true)) out.push_back(kind);
    }
    return out;
  }

  // The stack works on this store through a raw pointer. Declared first, the store is destroyed
  // after it.
  std::unique_ptr<settings> store;
  std::unique_ptr<sip_interface> stack;
  std::unique_ptr<dns_resolver> resolver;
  recording_lpcp lpcp;
  std::vector<sip_message> received;
  std::function<void(const sip_message&)> on_message;
  // The port that the stack's UDP socket was bound to, as it must appear in Via and Contact.
  int sip_port = 0;
  // Set by start_dnsmasq; 0 until then.
  int dns_port = 0;
  int calls = 0;
};

TEST_F(SipPeerTest, AnsweringUasOverUdp) {
  peer_process sipp;
  int port = 0;
  if (!start_sipp(sipp, kAnswerOptions, port)) GTEST_SKIP() << "sipp did not start";
  stack->send_packet(options("sip:bob@127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(spin([&] { return got_status(200); }));
  sip_message& ok = received.back();
  EXPECT_EQ(S(ok.cseq_method), "OPTIONS");
  EXPECT_EQ(S(ok.call_id), "cid-1@127.0.0.1");
  // sipp's own message log shows what really arrived, so the placeholders in Via and Contact must
  // have been replaced by the bound address before the datagram left.
  std::string seen = sipp.read("messages.log");
  EXPECT_NE(seen.find("Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(sip_port) + ";branch=z9hG4bK-"),
            std::string::npos);
  EXPECT_NE(seen.find("Contact: <sip:alice@127.0.0.1:" + std::to_string(sip_port) + ">"), std::string::npos);
}

// The intervals double from T1: 50, 100, 200, 400, 800 and 1600 ms add up to 3150, the time of the
// seventh copy, and 64 x 50 = 3200 ms ends the transaction.
TEST_F(SipPeerTest, SilentUasSeesTheRetransmissionSchedule) {
  peer_process sipp;
  int port = 0;
  if (!start_sipp(sipp, kSilentInvite, port)) GTEST_SKIP() << "sipp did not start";
  sip_message invite = options("sip:bob@127.0.0.1:" + std::to_string(port));
  invite.method = str("INVITE");
  invite.cseq_method = str("INVITE");
  stack->send_packet(invite);
  // T1 50 ms: sent at 0, 50, 150, 350, 750, 1550 and 3150 ms; over at 3200.
  ASSERT_TRUE(spin([&] { return logged("transaction_timeout udp"); }, 6000));
  // A little longer, so that a copy sent after the timeout would also be counted.
  spin([] { return false; }, 300);
  EXPECT_EQ(count_of(sipp.read("messages.log"), "INVITE sip:bob@127.0.0.1"), 7);
}

TEST_F(SipPeerTest, DigestAnswerAcceptedByVerifyauth) {
  peer_process sipp;
  int port = 0;
  if (!start_sipp(sipp, kChallenge, port)) GTEST_SKIP() << "sipp did not start";
  // options() sets identity 0, which is this registration. Name and password are those that
  // verifyauth checks in kChallenge.
  registration& reg = stack->registrations[0];
  reg.user_name = str("alice");
  reg.user_host = str(("127.0.0.1:" + std::to_string(port)).c_str());
  reg.user_pass = str("s3cret");
  const std::string registrar = "sip:127.0.0.1:" + std::to_string(port);
  sip_message first = options(registrar);
  first.method = str("REGISTER");
  first.cseq_method = str("REGISTER");
  first.to = str("<sip:alice@127.0.0.1>");
  first.expires = str("60");
  // Copied before the credentials exist: the second REGISTER keeps Call-ID and From tag, and by
  // the Call-ID sipp assigns it to the call that is waiting for it.
  sip_message second = first;
  stack->send_packet(first);
  ASSERT_TRUE(spin([&] { return got_status(401); }));
  str challenge;
  for (const sip_message& m : received)
    if (m.status == 401) challenge = m.get_header(str("WWW-Authenticate"), str());
  str realm, user, uri, nonce, response, qop, nc, cnonce, opaque;
  int stale = 0;
  // Answers the challenge from the registration's password and fills in the parts of the
  // Authorization header. The response is computed over the method and URI given here, so both
  // must be those of the second request.
  ASSERT_EQ(stack->process_auth(0, challenge, str("REGISTER"), str(registrar.c_str()), realm, user, uri, nonce,
                                response, qop, nc, cnonce, opaque, &stale, false),
            2);
  // The request with credentials is a new one within the same Call-ID, so its CSeq number goes up
  // from 1 to 2.
  second.cseq_number = str("2");
  second.add_header(str("Authorization"), str(),
                    str("Digest username=\"") + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" +
                        uri + "\", response=\"" + response + "\", algorithm=MD5, qop=" + qop + ", nc=" + nc +
                        ", cnonce=\"" + cnonce + "\", opaque=\"" + opaque + "\"");
  stack->send_packet(second);
  // Waiting for either answer lets a rejected digest fail at once with the 403 instead of running
  // into the time limit.
  ASSERT_TRUE(spin([&] { return got_status(200) || got_status(403); }));
  EXPECT_TRUE(got_status(200));
  EXPECT_FALSE(got_status(403));
}

TEST_F(SipPeerTest, NaptrSrvAAndFailover) {
  peer_process sipp, dns;
  int port = 0;
  if (!start_sipp(sipp, kAnswerOptions, port)) GTEST_SKIP() << "sipp did not start";
  int dead = spare_udp_port();
  start_dnsmasq(dns, port, dead);
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  stack->send_packet(options("sip:bob@naptr.sip.test"));
  // NAPTR order 10 (UDP) wins; SRV priority 5 names the dead host first.
  ASSERT_TRUE(spin([&] {
    pending_packet* p = stack->pending_packets.count() ? &stack->pending_packets.front() : nullptr;
    return p != nullptr && p->dest_port == dead;
  }));
  pending_packet& p = stack->pending_packets.front();
  EXPECT_EQ(S(p.dest_host), "127.0.0.1");
  // Entries already worked on are taken off the plan, so only the live host of SRV priority 10 is
  // left, still to be looked up.
  ASSERT_EQ(p.plan.count(), 1);
  EXPECT_EQ(S(p.plan.front().text()), "a udp uas.sip.test " + std::to_string(port));
  // The destination failed: the next entry is resolved and answered.
  stack->reroute_pending_packet(stack->pending_packets.front());
  ASSERT_TRUE(spin([&] { return got_status(200); }));
  std::vector<str> entries = routed_entries();
  ASSERT_GE(entries.size(), 4u);
  // The "?" stands for a transport that the URI leaves open; the NAPTR answer settles it as UDP.
  EXPECT_EQ(S(entries[0]), "url ?");
  EXPECT_EQ(S(entries[1]), "srv udp");
  EXPECT_EQ(S(entries[2]), "a udp");
}

// Without a NAPTR answer the stack asks for each service in turn. The TLS record has the target
// "." (service not offered), TCP has no record, and UDP names uas.sip.test.
TEST_F(SipPeerTest, NoNaptrTriesSrvThenA) {
  peer_process sipp, dns;
  int port = 0;
  if (!start_sipp(sipp, kAnswerOptions, port)) GTEST_SKIP() << "sipp did not start";
  start_dnsmasq(dns, port, spare_udp_port());
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  stack->send_packet(options("sip:bob@plain.sip.test"));
  ASSERT_TRUE(spin([&] { return got_status(200); }));
  std::vector<str> entries = routed_entries();
  std::vector<std::string> kinds;
  for (const str& e : entries) kinds.push_back(S(e));
  // TLS, then TCP, then UDP service records; the UDP one answers.
  std::vector<std::string> expect = {"url ?", "srv tls", "srv tcp", "srv udp", "a udp", "udp 127.0.0.1"};
  ASSERT_GE(kinds.size(), expect.size());
  // Only the beginning is compared, because further entries may be logged after the destination is
  // reached.
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + expect.size()), expect);
}

// The digits of +1234 are reversed, separated by dots and put before the suffix:
// 4.3.2.1.e164.sip.test. No sipp runs here; the two 5060 arguments only fill the SRV records,
// which this number lookup does not need.
TEST_F(SipPeerTest, EnumRedirects) {
  peer_process dns;
  start_dnsmasq(dns, 5060, 5060);
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  store->set_value(sid::enum_suffix, str("e164.sip.test"));
  stack->send_packet(options("sip:+1234@example.invalid;phone=yes"));
  ASSERT_TRUE(spin([&] { return logged("generating fake"); }));
  EXPECT_TRUE(logged("SIP: Converted number +1234 into 4.3.2.1.e164.sip.test"));
}

TEST_F(SipPeerTest, DnsThroughTheLidTunnel) {
  peer_process sipp, dns;
  int port = 0;
  if (!start_sipp(sipp, kAnswerOptions, port)) GTEST_SKIP() << "sipp did not start";
  start_dnsmasq(dns, port, spare_udp_port());
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  // Has to come after start_dnsmasq, which creates the resolver with its default sender. From here
  // on queries show up as lid commands in lpcp.
  resolver->set_sender(&stack->dns_tunnel);
  // The fake lid: queries named DNS go to dnsmasq, answers come back as
  // tunnel datagrams.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(dns_port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // lpcp returns the whole list of PDUs on each call, so this count, kept across calls, ensures
  // that each query is forwarded once.
  size_t handled = 0;
  auto fake_lid = [&] {
    auto queries = lpcp.starting("TUNNEL UDP PDU");
    for (; handled < queries.size(); ++handled) {
      const std::string& q = queries[handled];
      EXPECT_NE(q.find("Name: DNS\r\n"), std::string::npos);
      EXPECT_NE(q.find("Remote: 127.0.0.1:" + std::to_string(dns_port) + "\r\n"), std::string::npos);
      std::string body = q.substr(q.find("\r\n\r\n") + 4);
      sendto(fd, body.data(), body.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
      char buf[4096];
      // At most 2 s are spent on an answer, during which the event loop stands still. A query
      // without an answer is still counted as handled and is not forwarded again.
      timeval tv{2, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) continue;
      // The name comes back in lower case although the query said DNS, so the stack has to match
      // it without regard to case.
      std::string answer = "TUNNEL UDP PDU LPCP/1.1\r\nName: dns\r\nHost: 127.0.0.1:" + std::to_string(dns_port) +
                           "\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n" + std::string(buf, n);
      // The length is passed explicitly because a DNS answer contains zero bytes.
      stack->on_lid_command(str(answer.data(), static_cast<int>(answer.size())));
    }
  };
  stack->send_packet(options("sip:bob@uas.sip.test:" + std::to_string(port)));
  bool ok = spin([&] {
    fake_lid();
    return got_status(200);
  });
  close(fd);
  EXPECT_TRUE(ok);
  EXPECT_GE(handled, 1u);
}

TEST_F(SipPeerTest, NaptrLoopIsBounded) {
  peer_process dns;
  start_dnsmasq(dns, 5060, 5060);
  if (!udp_port_taken(dns_port)) GTEST_SKIP() << "dnsmasq did not start";
  // Each answer names the same domain again as a URI to resolve.
  stack->send_packet(options("sip:bob@loop.sip.test"));
  ASSERT_TRUE(spin([&] { return logged("too many lookups"); }, 5000));
  // A failed packet may already be removed or may still wait for removal with an empty plan; both
  // are accepted.
  EXPECT_TRUE(stack->pending_packets.count() == 0 || stack->pending_packets.front().plan.empty());
}

// A fake lid for one TCP tunnel: opens the connection that the phone asks
// for and relays the tunnel's bytes both ways.
TEST_F(SipPeerTest, TcpThroughAFakeLidTunnel) {
  peer_process sipp;
  // start_sipp does not fit here: it waits for a UDP port, while this sipp listens on TCP (-t t1).
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  sipp.write("scenario.xml", kAnswerOptions);
  int port = spare_udp_port();
  sipp.start({"sipp", "-sf", sipp.file("scenario.xml"), "-i", "127.0.0.1", "-p", std::to_string(port), "-t", "t1",
              "-m", "1", "-nostdin", "-trace_msg", "-message_file", sipp.file("messages.log"), "-timeout", "20s"});
  int fd = -1;
  // Leaves the connected socket in fd, or closes it and resets fd to -1 when sipp does not listen.
  auto connect_once = [&] {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    close(fd);
    fd = -1;
    return false;
  };
  // sipp accepts one connection in this mode: probe by waiting, not by connecting.
  spin([] { return false; }, 500);
  sip_message m = options("sip:bob@127.0.0.1:" + std::to_string(port));
  // The route is given outright, so no lookup takes place and the tunnel is requested within
  // send_packet, before any pass of the event loop.
  m.route_plan = str(("tcp 127.0.0.1 " + std::to_string(port)).c_str());
  stack->send_packet(m);
  auto setups = lpcp.starting("TUNNEL TCP RSETUP");
  ASSERT_EQ(setups.size(), 1u);
  // The CSeq ties the fake lid's reply to this request, and the name marks the PDUs that belong to
  // this tunnel.
  std::string name = S(str::header_value(str(setups[0].c_str()), str("Name")));
  std::string cseq = S(str::header_value(str(setups[0].c_str()), str("CSeq")));
  ASSERT_TRUE(connect_once()) << "sipp does not listen on TCP";
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // The system chose the local port when connecting. It is reported to the stack as Local-Port,
  // and the Via that sipp logs must show it.
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
  std::string reply = "LPCP/1.1 200 Ok\r\nCSeq: " + cseq + "\r\nLocal-Port: " + std::to_string(ntohs(local.sin_port)) +
                      "\r\n\r\n";
  size_t relayed = 0;
  stack->on_lid_command(str(reply.c_str()));
  // Hands PDUs not yet relayed to sipp, then reads what has arrived without blocking, so that spin
  // can go on. If send fails, the count is not advanced and the same PDU is tried again on the
  // next turn.
  auto relay = [&] {
    auto pdus = lpcp.starting("TUNNEL TCP PDU");
    for (; relayed < pdus.size(); ++relayed) {
      const std::string& p = pdus[relayed];
      std::string body = p.substr(p.find("\r\n\r\n") + 4);
      if (send(fd, body.data(), body.size(), 0) < 0) return;
    }
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      std::string in = "TUNNEL TCP PDU LPCP/1.1\r\nName: " + name + "\r\nContent-Length: " + std::to_string(n) +
                       "\r\n\r\n" + std::string(buf, n);
      stack->on_lid_command(str(in.data(), static_cast<int>(in.size())));
    }
  };
  bool ok = spin([&] {
    relay();
    return got_status(200);
  });
  close(fd);
  ASSERT_TRUE(ok);
  EXPECT_GE(relayed, 1u);
  std::string seen = sipp.read("messages.log");
  EXPECT_NE(seen.find("Via: SIP/2.0/TCP 127.0.0.1:" + std::to_string(ntohs(local.sin_port))), std::string::npos);
}

}  // namespace
