/*
 * Passes requests and responses to send_packet and checks what comes out: the captured messages in
 * sent with their times and destinations, the log, and the entry kept in pending_packets. Time is
 * simulated. Tests set the clock to start_ms and advance it with run_until, which, like the time
 * noted for a sent message, counts milliseconds from that start. With true as its second argument
 * send_packet leaves the first transmission to the event loop, so that a test can look at or
 * change the entry and its route plan beforehand. Tests that send several messages clear sent and
 * pending_packets between them, because only_packet expects a single entry.
 */
#include <cstdio>

#include "sip/base/sip_tools.h"
#include "sip_stack_fixture.h"

namespace {

class SipSendTest : public SipStackTest {
 protected:
  // Send times in the order of capture, covering everything since sent was last cleared, whatever
  // message it belonged to.
  std::vector<int64_t> times() const {
    std::vector<int64_t> out;
    for (const sent_pdu& p : sent) out.push_back(p.at);
    return out;
  }
};

// With T1 = 500 ms the INVITE interval keeps doubling: 500, 1000, 2000, 4000, 8000, 16000. Other
// requests stop doubling at T2 = 4000 ms, so OPTIONS goes out every 4 s from 3500 on. Both end at
// 64 x 500 = 32000 ms, which is why the test looks at 31999 and again at 32000.
TEST_F(SipSendTest, RetransmissionSchedules) {
  struct schedule_case {
    const char* method;
    std::vector<int64_t> at;
  };
  const schedule_case cases[] = {
      {"INVITE", {0, 500, 1500, 3500, 7500, 15500, 31500}},
      {"OPTIONS", {0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500}},
  };
  for (const schedule_case& c : cases) {
    sent.clear();
    // The timeout line of the INVITE case would otherwise still be found when OPTIONS is checked
    // for having none.
    log_clear();
    stack->pending_packets.clear();
    clock_set_ms(start_ms);
    stack->send_packet(request(c.method, "sip:127.0.0.1"));
    run_until(31999);
    EXPECT_EQ(times(), c.at) << c.method;
    EXPECT_FALSE(logged("transaction_timeout udp")) << c.method;
    run_until(32000);
    EXPECT_TRUE(logged("transaction_timeout udp")) << c.method;
    EXPECT_EQ(sent.size(), c.at.size());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].transport, "udp");
    EXPECT_EQ(sent[0].host, "127.0.0.1");
    EXPECT_EQ(sent[0].port, 5060);
  }
}

// Settings outside the range are not used as they stand: a T1 of 0 reads as 500, and a timeout of
// 65 reads as 64. The timeout is a multiple of T1, not a time in itself.
TEST_F(SipSendTest, TimerSettings) {
  store->set_value(sid::sip_retry_t1, str("0"));
  store->set_value(sid::sip_request_timeout, str("65"));
  EXPECT_EQ(get_sip_retry_t1(stack->config()), 500);
  EXPECT_EQ(get_sip_request_timeout(stack->config()), 64);
  store->set_value(sid::sip_retry_t1, str("200"));
  store->set_value(sid::sip_request_timeout, str("8"));
  stack->send_packet(request("INVITE", "sip:127.0.0.1"));
  run_until(2000);
  // After 1400 ms the next copy would be due at 3000, but the transaction is over at 1600.
  EXPECT_EQ(times(), (std::vector<int64_t>{0, 200, 600, 1400}));
  EXPECT_TRUE(logged("transaction_timeout udp"));  // 8 x 200 ms
}

// The answered mark is set by hand in place of a received response. It ends the repetition of an
// INVITE at once, while a BYE goes on at a slower pace.
TEST_F(SipSendTest, AnsweredRequests) {
  stack->send_packet(request("INVITE", "sip:127.0.0.1"));
  run_until(600);
  only_packet()->answered = 1;
  run_until(20000);
  EXPECT_EQ(times(), (std::vector<int64_t>{0, 500}));

  sent.clear();
  stack->pending_packets.clear();
  clock_set_ms(start_ms);
  stack->send_packet(request("BYE", "sip:127.0.0.1"));
  run_until(600);
  only_packet()->answered = 1;
  run_until(12000);
  // After the answer the request repeats every T2.
  EXPECT_EQ(times(), (std::vector<int64_t>{0, 500, 1500, 5500, 9500}));
}

// Nothing answers an ACK, and a 100 or the 200 to a BYE is repeated only if the request comes
// again, so each goes out a single time.
TEST_F(SipSendTest, AckAndResponsesWithoutRetransmission) {
  stack->send_packet(request("ACK", "sip:127.0.0.1"));
  EXPECT_EQ(only_packet()->retransmit, 0);
  run_until(5000);
  EXPECT_EQ(sent.size(), 1u);

  struct response_case {
    int status;
    const char* cseq_method;
  };
  for (response_case c : {response_case{100, "INVITE"}, response_case{200, "BYE"}}) {
    sent.clear();
    stack->pending_packets.clear();
    clock_set_ms(start_ms);
    sip_message r(0, from_to_spec(str("<sip:a@h>;tag=1")), from_to_spec(str("<sip:b@h>;tag=2")), str("c2"), str("5"),
                  str(c.cseq_method));
    r.status = c.status;
    r.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-1"));
    stack->send_packet(r);
    run_until(10000);
    EXPECT_EQ(sent.size(), 1u) << c.status;
    // The response has no route of its own; the port comes from its top Via.
    EXPECT_EQ(sent[0].port, 5070);
  }
}

// With require_prack off, a 180 is only refreshed once a minute. With it on, a 183 has to be
// acknowledged and so follows the doubling schedule from T1, like an INVITE.
TEST_F(SipSendTest, ProvisionalResponses) {
  store->set_value(sid::require_prack, str("off"));
  sip_message r(0, from_to_spec(str("<sip:a@h>;tag=1")), from_to_spec(str("<sip:b@h>;tag=2")), str("c3"), str("7"),
                str("INVITE"));
  r.status = 180;
  r.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-9"));
  stack->send_packet(r);
  // Already 60 s for the first interval, so the copies fall at 60000, 120000 and 180000, and the
  // next would be due at 240000, after the end of the run.
  EXPECT_EQ(only_packet()->interval_ms, 60000);
  run_until(200000);
  EXPECT_EQ(times(), (std::vector<int64_t>{0, 60000, 120000, 180000}));
  // The final response replaces the provisional one.
  r.status = 200;
  stack->send_packet(r);
  ASSERT_NE(only_packet(), nullptr);
  EXPECT_EQ(only_packet()->message().status, 200);

  store->set_value(sid::require_prack, str("on"));
  // The 200 sent above is still pending and would otherwise be repeated among the times of the
  // 183.
  stack->pending_packets.clear();
  sent.clear();
  clock_set_ms(start_ms);
  r.status = 183;
  stack->send_packet(r);
  run_until(40000);
  EXPECT_EQ(times(), (std::vector<int64_t>{0, 500, 1500, 3500, 7500, 15500, 31500}));
}

// An entry is kept for 70 s in three of these cases; the response to a NOTIFY is kept for half of
// that. Only the delay of the timer is read, so no time has to pass.
TEST_F(SipSendTest, Lifetimes) {
  struct life_case {
    // 1 sends a request with the method, 0 a 200 response whose CSeq carries it.
    int request;
    const char* method;
    int ms;
  };
  const life_case cases[] = {
      {1, "NOTIFY", 70000}, {1, "INVITE", 70000}, {0, "NOTIFY", 35000}, {0, "OPTIONS", 70000}};
  for (const life_case& c : cases) {
    stack->pending_packets.clear();
    if (c.request) {
      stack->send_packet(request(c.method, "sip:127.0.0.1"), true);
    } else {
      sip_message r(0, from_to_spec(str("<sip:a@h>")), from_to_spec(str("<sip:b@h>")), str("c"), str("1"),
                    str(c.method));
      r.status = 200;
      r.via.push_back(str("SIP/2.0/UDP 127.0.0.1;branch=z9hG4bK-2"));
      stack->send_packet(r);
    }
    ASSERT_NE(only_packet(), nullptr);
    EXPECT_EQ(only_packet()->lifetime_timer.delay(), c.ms) << c.method << c.request;
  }
}

// The pending entry keeps the placeholder in its Via, and only the text that is sent has the real
// address. The branch is generated once and is the same in both.
TEST_F(SipSendTest, ViaBranchAndWireText) {
  stack->send_packet(request("OPTIONS", "sip:bob@127.0.0.1:5080"));
  ASSERT_EQ(sent.size(), 1u);
  pending_packet* p = only_packet();
  ASSERT_NE(p, nullptr);
  str top = p->message().via.front();
  EXPECT_TRUE(top.starts_with(str("{x-qelt-via};branch=z9hG4bK-"), true)) << S(top);
  EXPECT_TRUE(top.ends_with(str(";rport"), true));
  // 16 characters of ";branch=z9hG4bK-" and 12 generated ones.
  EXPECT_EQ(p->message().branch.length(), 16 + 12);
  sip_message wire{str(sent[0].data.c_str())};
  EXPECT_EQ(wire.malformed, 0);
  EXPECT_EQ(S(wire.via.front()), "SIP/2.0/UDP 127.0.0.1:5060" + S(p->message().branch) + ";rport");
  EXPECT_EQ(S(wire.max_forwards), "70");
  EXPECT_EQ(sent[0].port, 5080);
  // A builder's branch stays.
  sip_message ack = request("ACK", "sip:127.0.0.1");
  ack.branch = str(";branch=z9hG4bK-fixed");
  stack->pending_packets.clear();
  stack->send_packet(ack, true);
  // Only the generated branch is left out; the Via around the given one is still added by the
  // stack.
  EXPECT_TRUE(only_packet()->message().via.front().contains(str(";branch=z9hG4bK-fixed")));
}

// Such requests are turned away before an entry is made, so nothing is left that could be repeated
// or time out. The line about the missing To can name the Call-ID, here cid-1.
TEST_F(SipSendTest, IncompleteRequestsDropped) {
  sip_message m = request("INVITE", "sip:127.0.0.1");
  m.call_id = str();
  stack->send_packet(m);
  m = request("INVITE", "sip:127.0.0.1");
  m.to = str();
  stack->send_packet(m);
  EXPECT_EQ(stack->pending_packets.count(), 0);
  EXPECT_TRUE(logged("SIP: send_packet: Missing Call-ID"));
  EXPECT_TRUE(logged("SIP: send_packet: Missing To in cid-1"));
}

// An empty contact or route_plan leaves the message without one. An empty proxies clears the
// setting, so that a row does not inherit the proxies of the row before.
struct plan_case {
  const char* ruri;
  const char* contact;
  const char* route_plan;
  const char* proxies;
  const char* expect;  // plan entries joined by "|"
};

// The plan is chosen in steps. A given route_plan is taken as it is, outbound proxies replace the
// request URI in their order, and a tel URI goes to the registration's own host. A transport named
// by the Contact, or its sips scheme, fills the place of the "?".
TEST_F(SipSendTest, RequestPlans) {
  // Two suffixes give two number lookups, +4930123 becoming 3.2.1.0.3.9.4 before each. The request
  // URI itself comes last as the fallback.
  store->set_value(sid::enum_suffix, str("e164.test, e164.arpa"));
  // Element 1 of the array belongs to registrations[0], as the tel row shows.
  store->set_array_value(aid::user_host, 1, str("pbx.example:5070"));
  const plan_case cases[] = {
      {"sip:bob@b.example", "", "", "", "url ? sip:bob@b.example"},
      {"sip:bob@b.example", "<sip:a@c;transport=TCP>", "", "", "url tcp sip:bob@b.example"},
      {"sip:bob@b.example", "<sips:a@c>", "", "", "url tls sip:bob@b.example"},
      {"sip:bob@b.example", "", "udp 127.0.0.1 5090", "", "udp 127.0.0.1 5090"},
      {"sip:bob@b.example", "", "", "p1.example;lr, sip:p2.example:5070", "url ? sip:p1.example;lr|url ? sip:p2.example:5070"},
      {"tel:+4930123", "", "", "", "url ? pbx.example:5070"},
      {"sip:+4930123@b.example;user=phone;phone=yes", "", "", "",
       "enum 3.2.1.0.3.9.4.e164.test|enum 3.2.1.0.3.9.4.e164.arpa|url ? sip:+4930123@b.example;user=phone;phone=yes"},
  };
  for (const plan_case& c : cases) {
    stack->pending_packets.clear();
    stack->registrations[0].outbound_proxies = str(c.proxies);
    sip_message m = request("INVITE", c.ruri);
    if (*c.contact) m.contact.push_back(from_to_spec(str(c.contact)));
    m.route_plan = str(c.route_plan);
    // The plan is compared as it was built, before the event loop takes the first entry off it.
    stack->send_packet(m, true);
    ASSERT_NE(only_packet(), nullptr);
    EXPECT_EQ(S(route_plan_text(only_packet()->plan)), c.expect) << c.ruri << " " << c.contact;
  }
}

// A request inside a dialog follows its route set: the next hop is the first Route, neither the
// configured proxy nor the host of the request URI.
TEST_F(SipSendTest, RouteSetSkipsProxies) {
  stack->registrations[0].outbound_proxies = str("sip:p1.example");
  sip_message m = request("BYE", "sip:bob@b.example");
  m.route_set_applied = 1;
  m.use_request_uri = 0;
  m.route.push_back(from_to_spec(str("<sip:edge.example;lr>")));
  stack->send_packet(m, true);
  EXPECT_EQ(S(route_plan_text(only_packet()->plan)), "url ? sip:edge.example;lr");
  EXPECT_EQ(only_packet()->message().next_hop_request_uri, 0);
}

// The expected values are the destination that the Via has to lead to.
struct response_plan_case {
  const char* via;
  const char* expect_host;
  int expect_port;
  const char* expect_transport;
};

TEST_F(SipSendTest, ResponsePlansFromVia) {
  const response_plan_case cases[] = {
      {"SIP/2.0/UDP 192.0.2.9:5062;received=127.0.0.1;rport=5099;branch=z9hG4bK1", "127.0.0.1", 5099, "udp"},
      {"SIP/2.0/UDP 192.0.2.9:5062;received=127.0.0.1;branch=z9hG4bK1", "127.0.0.1", 5062, "udp"},
      {"SIP/2.0/UDP 127.0.0.1:5064;branch=z9hG4bK1", "127.0.0.1", 5064, "udp"},
      {"SIP/2.0/UDP 127.0.0.1;branch=z9hG4bK1", "127.0.0.1", 5060, "udp"},
      {"SIP/2.0/UDP h.example;maddr=127.0.0.1;branch=z9hG4bK1", "127.0.0.1", 5060, "udp"},
  };
  // Each Via twice in a row (the second time by the route kept for the
  // last Via), and the whole table twice.
  for (int round = 0; round < 4; ++round)
    for (const response_plan_case& c : cases) {
      sent.clear();
      stack->pending_packets.clear();
      sip_message r(0, from_to_spec(str("<sip:a@h>")), from_to_spec(str("<sip:b@h>")), str("c"), str("1"),
                    str("BYE"));
      r.status = 200;
      r.via.push_back(str(c.via));
      stack->send_packet(r);
      // The second response finds the route remembered from the first, so it must reach the same
      // destination; the loop below checks both.
      if (round % 2 == 1) stack->send_packet(r);
      ASSERT_EQ(sent.size(), round % 2 == 1 ? 2u : 1u) << c.via;
      for (const auto& one : sent) {
        EXPECT_EQ(one.host, c.expect_host) << c.via;
        EXPECT_EQ(one.port, c.expect_port) << c.via;
        EXPECT_EQ(one.transport, c.expect_transport) << c.via;
      }
    }
  sip_message r(0, from_to_spec(str("<sip:a@h>")), from_to_spec(str("<sip:b@h>")), str("c"), str("1"), str("BYE"));
  r.status = 200;
  r.via.push_back(str("SIP/2.0/SCTP 127.0.0.1;branch=z9hG4bK1"));
  stack->send_packet(r);
  EXPECT_TRUE(logged("SIP: Unsupported transport layer  CTP"));
}

// Without a sip_port nothing can go out over UDP, but the retransmission timer keeps running. The
// slots at 0 and 500 pass unused, the port is set at 1200, and the first datagram leaves in the
// regular slot at 1500.
TEST_F(SipSendTest, UdpWaitsForSipPort) {
  store->set_value(sid::sip_port, str());
  stack->send_packet(request("OPTIONS", "sip:127.0.0.1"));
  run_until(1200);
  EXPECT_TRUE(sent.empty());
  store->set_value(sid::sip_port, str("5060"));
  run_until(1600);
  EXPECT_EQ(times(), (std::vector<int64_t>{1500}));
}

// An entry of a kind the stack does not know cannot be waited for: the error is logged within
// send_packet, and with no entry after it the packet has failed.
TEST_F(SipSendTest, UnknownEntryFailsAtOnce) {
  sip_message m = request("OPTIONS", "sip:127.0.0.1");
  m.route_plan = str("sctp 127.0.0.1 5060");
  stack->send_packet(m);
  EXPECT_TRUE(logged("SIP: Internal error: Unknown DNS resolve type sctp"));
  // The packet has failed: its plan is gone (the core removes it).
  EXPECT_TRUE(stack->pending_packets.count() == 0 || only_packet()->plan.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(SipSendTest, FailoverTakesNextDestination) {
  sip_message m = request("OPTIONS", "sip:127.0.0.1");
  m.route_plan = str("udp 127.0.0.1 5091");
  stack->send_packet(m, true);
  pending_packet* p = only_packet();
  // Possible only because the packet has not been sent yet: the second destination joins the plan
  // before the first is taken up.
  p->plan.push_back(route_entry::parse(str("udp 127.0.0.1 5092")));
  // Lets the event loop make the first transmission without moving the clock.
  run_until(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].port, 5091);
  stack->reroute_pending_packet(stack->pending_packets.front());
  // The new destination gets its first copy within the reroute itself, without another pass of the
  // event loop.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].port, 5092);
  // Retransmission starts again from T1 on the new destination.
  run_until(600);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].port, 5092);
  EXPECT_EQ(sent[2].at, 500);
}

// Packets are tied to a call by gui_call_id. The first copy is already out, and stopping
// suppresses the one due at 500 and all after it.
TEST_F(SipSendTest, StopRetransmissions) {
  sip_message m = request("INVITE", "sip:127.0.0.1");
  m.gui_call_id = str("7");
  stack->send_packet(m);
  stack->stop_call_retransmissions(str("7"));
  run_until(5000);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(logged("stopped retransmission"));
}

// --- placeholders ------------------------------------------------------------------

struct placeholder_case {
  const char* text;
  const char* transport;
  const char* local;
  // 0 means that no public address is known.
  int public_port;
  const char* ruri;
  const char* expect;
};

// Over UDP the address is the stack's own with its SIP port, over TCP or TLS it is the local end
// of the connection, and a known public address replaces either. UDP needs no transport parameter,
// the others do. The media profile depends on sips in the request URI. An unknown name ends the
// expansion, so the valid placeholder after it stays too, and one that is not closed is left as
// text.
TEST_F(SipSendTest, PlaceholderExpansion) {
  const placeholder_case cases[] = {
      {"{x-qelt-via};branch=x", "udp", "192.0.2.5:5060", 0, "sip:a@b", "SIP/2.0/UDP 127.0.0.1:5060;branch=x"},
      {"{x-qelt-via}", "tcp", "192.0.2.5:40001", 0, "sip:a@b", "SIP/2.0/TCP 192.0.2.5:40001"},
      {"{x-qelt-via}", "udp", "192.0.2.5:5060", 7000, "sip:a@b", "SIP/2.0/UDP 198.51.100.7:7000"},
      {"sip:u@{x-qelt-contact}", "tls", "192.0.2.5:40002", 0, "sip:a@b", "sip:u@192.0.2.5:40002;transport=tls"},
      {"a{x-qelt-trans}b", "udp", "", 0, "sip:a@b", "ab"},
      {"a{x-qelt-trans}b", "tcp", "", 0, "sip:a@b", "a;transport=tcpb"},
      {"m=audio 1 {x-qelt-avp} 0", "udp", "", 0, "sips:a@b", "m=audio 1 RTP/SAVP 0"},
      {"m=audio 1 {x-qelt-avp} 0", "udp", "", 0, "sip:a@b", "m=audio 1 RTP/AVP 0"},
      {"{x-qelt-ip} {x-qelt-adr}", "udp", "", 0, "sip:a@b", "127.0.0.1:5060 127.0.0.1"},
      {"{x-qelt-nope} {x-qelt-adr}", "udp", "", 0, "sip:a@b", "{x-qelt-nope} {x-qelt-adr}"},
      {"{x-qelt-adr", "udp", "", 0, "sip:a@b", "{x-qelt-adr"},
  };
  for (const placeholder_case& c : cases) {
    str text(c.text);
    host_port pub;
    if (c.public_port) pub = host_port(ip_from_text(str("198.51.100.7")), c.public_port);
    // The text is replaced in place.
    stack->expand_placeholders(text, str(c.transport), str("127.0.0.1"), str(c.local), pub, str(c.ruri));
    EXPECT_EQ(S(text), c.expect) << c.text << " " << c.transport;
  }
}

// Only what goes on the wire is expanded. The pending entry keeps its placeholders, so that it can
// be expanded again for a different transport or address.
TEST_F(SipSendTest, ExpandMessageKeepsStoredCopy) {
  sip_message m = request("INVITE", "sip:127.0.0.1");
  m.contact.push_back(from_to_spec(str("<sip:alice@{x-qelt-contact}>")));
  // The parameter after the type must not keep the body from being recognised as SDP.
  m.content_type = str("application/sdp;x=1");
  m.body = str("c=IN IP4 {x-qelt-adr}\r\n");
  stack->send_packet(m);
  ASSERT_EQ(sent.size(), 1u);
  sip_message wire{str(sent[0].data.c_str())};
  EXPECT_EQ(S(wire.contact.front().uri), "sip:alice@127.0.0.1:5060");
  EXPECT_EQ(S(wire.body), "c=IN IP4 127.0.0.1\r\n");
  EXPECT_TRUE(only_packet()->message().body.contains(str("{x-qelt-adr}")));
  sip_message other = request("INVITE", "sip:127.0.0.1");
  other.content_type = str("text/plain");
  other.body = str("{x-qelt-adr}");
  sent.clear();
  stack->send_packet(other);
  // A text body belongs to the user, so something that looks like a placeholder in it is sent
  // unchanged.
  EXPECT_EQ(S(sip_message(str(sent[0].data.c_str())).body), "{x-qelt-adr}");
}

// A message is copied for expansion only when expanding changes it: a
// placeholder in From, Via, Contact or an expanded body type, or one of the
// headers that are written back whenever present.
TEST_F(SipSendTest, MessagesWithoutPlaceholdersGoOutUncopied) {
  // A format string: %s takes the row's extra header line, complete with its CRLF, or nothing.
  const char* kResponse =
      "SIP/2.0 487 Request Terminated\r\nVia: SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bK-x\r\n"
      "From: <sip:bob@10.0.0.9>;tag=a\r\nTo: <sip:alice@127.0.0.1>;tag=b\r\nCall-ID: c1\r\n"
      "CSeq: 1 INVITE\r\n%sContent-Length: 0\r\n\r\n";
  // needed is the expected result of needs_expansion. The Warning row needs a copy although it has
  // no placeholder, since that header is written back whenever it is present.
  struct row {
    const char* headers;
    const char* content_type;
    const char* body;
    bool needed;
  } rows[] = {
      {"", "", "", false},
      {"Contact: <sip:alice@{x-qelt-contact}>\r\n", "", "", true},
      {"Contact: <sip:alice@127.0.0.1>\r\n", "", "", false},
      {"Warning: 399 host \"plain\"\r\n", "", "", true},
      {"", "text/plain", "{x-qelt-adr}", false},
      {"", "application/sdp", "c=IN IP4 {x-qelt-adr}\r\n", true},
      {"", "application/sdp", "c=IN IP4 127.0.0.1\r\n", false},
  };
  for (const row& r : rows) {
    char text[1024];
    std::snprintf(text, sizeof text, kResponse, r.headers);
    sip_message m{str(text)};
    m.content_type = str(r.content_type);
    // Set after parsing, because the text itself says Content-Length: 0 and has no body.
    m.body = str(r.body);
    EXPECT_EQ(sip::needs_expansion(m), r.needed) << r.headers << r.body;
    // For the rows that go out without a copy, expanding must give the same text; otherwise
    // leaving it out would change the message.
    if (r.needed) continue;
    sip_message expanded = stack->expand_message(m, str("udp"), str("127.0.0.1"), str());
    EXPECT_EQ(S(expanded.serialize(0)), S(m.serialize(0))) << r.headers << r.body;
  }
  sip_message via{str("OPTIONS sip:a@127.0.0.1 SIP/2.0\r\nVia: {x-qelt-via};branch=z9hG4bK-1\r\n\r\n")};
  EXPECT_TRUE(sip::needs_expansion(via));
}

// The wire text is what the expanded copy serialises to, in either form and
// over either transport, and the message is left as it was.
TEST_F(SipSendTest, WireTextIsTheExpandedCopysText) {
  // The three messages put placeholders in different places: From, Via, Contact and body of a
  // request, a second Via and one of two Contacts in a response whose text body has to stay, and a
  // Warning header.
  const char* messages[] = {
      "INVITE sip:bob@192.0.2.9 SIP/2.0\r\nVia: {x-qelt-via};branch=z9hG4bK-1\r\n"
      "From: <sip:alice@{x-qelt-ip}>;tag=a\r\nTo: <sip:bob@192.0.2.9>\r\nCall-ID: c1\r\nCSeq: 1 INVITE\r\n"
      "Contact: \"Al\" <sip:alice@{x-qelt-contact}>;expires=60, <sip:alice@192.0.2.7>\r\n"
      "Content-Type: application/sdp\r\nContent-Length: 38\r\n\r\n"
      "c=IN IP4 {x-qelt-adr}\r\nm=audio 1 {x-qelt-avp} 0\r\n",
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 192.0.2.9;branch=z9hG4bK-2\r\nVia: {x-qelt-via};branch=z9hG4bK-3\r\n"
      "From: <sip:bob@192.0.2.9>;tag=b\r\nTo: <sip:alice@127.0.0.1>;tag=c\r\nCall-ID: c2\r\nCSeq: 2 BYE\r\n"
      "Contact: <sip:alice@192.0.2.7>, <sip:alice@{x-qelt-contact}{x-qelt-trans}>\r\n"
      "Content-Type: text/plain\r\nContent-Length: 12\r\n\r\n{x-qelt-adr}",
      "SIP/2.0 486 Busy Here\r\nVia: SIP/2.0/UDP 192.0.2.9;branch=z9hG4bK-4\r\n"
      "From: <sip:bob@192.0.2.9>;tag=b\r\nTo: <sip:alice@127.0.0.1>;tag=c\r\nCall-ID: c3\r\nCSeq: 3 INVITE\r\n"
      "Contact: <sip:alice@{x-qelt-contact}>\r\nWarning: 399 {x-qelt-adr} \"busy\"\r\nContent-Length: 0\r\n\r\n",
  };
  for (const char* text : messages) {
    for (const char* transport : {"udp", "tcp"}) {
      // 0 writes the full header names, 1 the compact ones.
      for (int compact : {0, 1}) {
        SCOPED_TRACE(std::string(transport) + " " + std::to_string(compact) + " " + text);
        sip_message m{str(text)};
        ASSERT_TRUE(sip::needs_expansion(m));
        // Taken before wire_text runs, to show afterwards that the message was not changed by it.
        const str before = m.serialize(compact);
        const str expected =
            stack->expand_message(m, str(transport), str("127.0.0.1"), str("192.0.2.5:40001")).serialize(compact);
        EXPECT_EQ(S(stack->wire_text(m, str(transport), str("127.0.0.1"), str("192.0.2.5:40001"), compact)),
                  S(expected));
        EXPECT_EQ(S(m.serialize(compact)), S(before));
        // Guards against an empty proof: if expansion changed nothing, the comparisons above would
        // hold without showing anything.
        EXPECT_NE(S(expected), S(before));
      }
    }
  }
}

// The sips scheme alone selects TLS and its default port 5061. The connection is a TCP tunnel
// requested from the lid, marked with is_tls, and the SIP request waits for it.
TEST_F(SipSendTest, SipsHostGoesOverTls) {
  stack->send_packet(request("OPTIONS", "sips:127.0.0.1"));
  auto setups = lpcp.starting("TUNNEL TCP RSETUP");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(S(str::header_value(str(setups[0].c_str()), str("Remote"))), "127.0.0.1:5061");
  EXPECT_EQ(stack->transport_connections.front().is_tls, 1);
  EXPECT_EQ(only_packet()->failure_code, 597);
}

// The request is routed like any other, but instead of being sent it only adds the destination to
// the registration's trusted list, as transport and address without the port.
TEST_F(SipSendTest, DiscoverIsNeverSent) {
  sip_message d = request("DISCOVER", "sip:127.0.0.1");
  d.route_plan = str("udp 127.0.0.1 5060");
  stack->send_packet(d);
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(stack->registrations[0].trusted.count(), 1);
  EXPECT_EQ(S(stack->registrations[0].trusted.front()), "udp:127.0.0.1");
  // Its entry lives on for its lifetime with only its marks.
  pending_packet* p = only_packet();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->submitted);
  EXPECT_TRUE(p->keeps_only_marks());
  EXPECT_TRUE(p->message().via.empty());
  EXPECT_TRUE(p->message().headers.empty());
  EXPECT_TRUE(p->message().request_uri.empty());
  EXPECT_EQ(S(p->method()), "DISCOVER");
  // The entry lives for 70 s, so it is there at 69000 and gone at 71000, while the address it
  // added stays in the list.
  run_until(69000);
  EXPECT_EQ(stack->pending_packets.count(), 1);
  run_until(71000);
  EXPECT_EQ(stack->pending_packets.count(), 0);
  EXPECT_EQ(stack->registrations[0].trusted.count(), 1);
}

TEST_F(SipSendTest, AckOfTheAwaitedCSeq) {
  // Element 1 again belongs to identity 0, which the call leg below uses.
  store->set_array_value(aid::ack_repetition_idle_time, 1, str("500"));
  connection& leg = stack->connections.add_new();
  // The leg is found by Call-ID and CSeq number: cid-1 is the Call-ID of the fixture's request,
  // and ack_cseq 1 says that the ACK for CSeq 1 is still owed. Sending that ACK sets it back to 0.
  leg.sip_call_id = str("cid-1");
  leg.identity = 0;
  leg.ack_cseq = 1;
  stack->send_packet(request("ACK", "sip:127.0.0.1"));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(leg.ack_cseq, 0);
  ASSERT_NE(only_packet(), nullptr);
  // The sent ACK carries the name of the timer that holds back its repetition.
  EXPECT_EQ(S(only_packet()->message().ack_timer), "AckRepeatInhibit");
}

}  // namespace

// A final response to an INVITE whose ACK never comes: a refusal of a call
// that has ended only stops; a 2xx stays a failure worth an error line.
TEST_F(SipSendTest, AcklessRefusalsOfEndedCallsTimeOutQuietly) {
  // level is the tag of the timeout line, padding included; failure_lines tells whether a line
  // with "invalid id" is expected too.
  struct ackless_case {
    int status;
    const char* level;
    bool failure_lines;
  };
  for (ackless_case c : {ackless_case{487, "[INFO  ] ", false}, ackless_case{486, "[INFO  ] ", false},
                         ackless_case{200, "[ERROR ] ", true}}) {
    SCOPED_TRACE(c.status);
    sent.clear();
    log_clear();
    stack->pending_packets.clear();
    clock_set_ms(start_ms);
    sip_message r(0, from_to_spec(str("<sip:a@h>;tag=1")), from_to_spec(str("<sip:b@h>;tag=2")), str("c9"),
                  str("1"), str("INVITE"));
    r.status = c.status;
    r.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-4"));
    stack->send_packet(r);
    // Well past the 32 s after which the wait for the ACK ends.
    run_until(40000);
    EXPECT_GT(sent.size(), 1u);  // repeated while the ACK was awaited
    bool at_level = false;
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains("transaction_timeout udp")) at_level = log_get_line(i).contains(c.level);
    EXPECT_TRUE(at_level);
    EXPECT_EQ(logged("invalid id"), c.failure_lines);
  }
}

// An answered REGISTER is kept for its lifetime with only what it is matched
// by: its retransmissions stop, a late answer restarts its lifetime and
// sends nothing, and a request that looped back is still refused.
TEST_F(SipSendTest, AnsweredRegisterKeepsOnlyWhatLateAnswersAreMatchedBy) {
  store->set_value(sid::filter_registrar, str("off"));
  stack->send_packet(request("REGISTER", "sip:127.0.0.1:5070"));
  ASSERT_EQ(sent.size(), 1u);
  const str wire(sent[0].data.c_str());
  // Builds a 200 from the Via and From that were really sent, so that branch and tag match the
  // request. The To tag makes two answers different: the same tag again is a repetition, a new one
  // is another answer.
  auto answer = [&wire](const char* to_tag) {
    std::string t = "SIP/2.0 200 OK\r\nVia: " + S(str::header_value(wire, str("Via"))) +
                    "\r\nFrom: " + S(str::header_value(wire, str("From"))) + "\r\nTo: <sip:bob@example.com>;tag=" +
                    to_tag + "\r\nCall-ID: cid-1\r\nCSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n";
    return str(t.c_str());
  };
  run_until(600);  // one retransmission
  stack->on_packet(answer("r1"), str("udp"), str("127.0.0.1"), 5070);
  pending_packet* p = only_packet();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->submitted);
  // All that is not needed for matching is dropped, the submitted copy included; Call-ID, CSeq
  // method and From tag remain.
  EXPECT_TRUE(p->keeps_only_marks());
  EXPECT_TRUE(p->message().via.empty());
  EXPECT_TRUE(p->message().headers.empty());
  EXPECT_TRUE(p->message().contact.empty());
  EXPECT_EQ(S(p->call_id()), "cid-1");
  EXPECT_EQ(S(p->cseq_method()), "REGISTER");
  EXPECT_EQ(S(p->from_tag()), "1");
  // Beyond the 32 s of the schedule: the copies at 0 and 500 stay the only two.
  run_until(40000);
  EXPECT_EQ(sent.size(), 2u);
  ASSERT_NE(only_packet(), nullptr);

  // The same answer again is a repetition; another one is matched by the
  // entry, which then lives on from now.
  stack->on_packet(answer("r1"), str("udp"), str("127.0.0.1"), 5070);
  stack->on_packet(answer("r2"), str("udp"), str("127.0.0.1"), 5070);
  EXPECT_EQ(sent.size(), 2u);
  ASSERT_NE(only_packet(), nullptr);
  // The clock stands at 40000, so a timer still running from the request or the first answer would
  // have about 30 s left. Nearly the full 70 s show that the second answer restarted it.
  EXPECT_GE(only_packet()->lifetime_timer.remainingMs(), 69900);

  // The stack's own request coming back: From tag, Call-ID and CSeq are the same, and only the Via
  // differs. The stripped entry must still suffice to recognise it and to answer with 482.
  const std::string looped =
      "REGISTER sip:192.0.2.5 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-loop\r\n"
      "From: <sip:alice@example.com>;tag=1\r\nTo: <sip:bob@example.com>\r\nCall-ID: cid-1\r\n"
      "CSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n";
  stack->on_packet(str(looped.c_str()), str("udp"), str("127.0.0.1"), 5070);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].data.rfind("SIP/2.0 482 ", 0), 0u) << sent[2].data;
  // By now the original lifetime would have ended. Both the restarted entry and the 482 were set
  // to 70 s at 40000, so they last until 110000 and are gone at 111000.
  run_until(72000);
  EXPECT_EQ(stack->pending_packets.count(), 2);  // with the 482
  run_until(111000);
  EXPECT_EQ(stack->pending_packets.count(), 0);
}

// Other requests keep their submitted copy: a late challenge to them is
// answered from it.
TEST_F(SipSendTest, AnsweredOptionsKeepsItsSubmittedCopy) {
  stack->send_packet(request("OPTIONS", "sip:127.0.0.1:5070"));
  ASSERT_EQ(sent.size(), 1u);
  const str wire(sent[0].data.c_str());
  // Takes Via and From from the sent text, so that the answer is matched to the pending request.
  std::string t = "SIP/2.0 200 OK\r\nVia: " + S(str::header_value(wire, str("Via"))) + "\r\nFrom: " +
                  S(str::header_value(wire, str("From"))) +
                  "\r\nTo: <sip:bob@example.com>;tag=r1\r\nCall-ID: cid-1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
  stack->on_packet(str(t.c_str()), str("udp"), str("127.0.0.1"), 5070);
  ASSERT_NE(only_packet(), nullptr);
  // In contrast to the REGISTER above, the answer strips nothing: the submitted copy and the
  // headers of the message are still there.
  EXPECT_TRUE(only_packet()->submitted);
  EXPECT_FALSE(only_packet()->message().via.empty());
}
