// Reception and dispatch: the canned answers of requests the phone refuses,
// keep-alives, the Via preparation, and what never gets an answer.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// Feeds raw packets to the stack and reads the replies from sent, the record of outgoing packets.
// Many tests bend one field of a well-formed peer_request() with replace(), pass it to receive()
// and check the status line. The identity tests change stored user settings between packets and
// use a new Call-ID for the next request, so it is no repetition of the last. The Via table calls
// mark_via_received() directly, and the last test follows a stored request and its answer until
// their timers remove them.
class CoreDispatch : public SipCoreTest {};

// Changes the first occurrence only and returns the text as it was when the pattern is absent. A
// pattern that no longer fits peer_request() therefore shows up as a wrong status line in the
// test, not as an error here.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  size_t p = text.find(from);
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

TEST_F(CoreDispatch, RefusedRequestsGetTheirCannedAnswer) {
  struct row {
    const char* what;
    std::string packet;
    const char* status_line;
  };
  // The two rows for identity 999 differ in the To tag alone: without one the identity is unknown
  // (404), with one the request claims a dialog that does not exist (481). Their 481 has another
  // reason phrase than the one for BYE, CANCEL and PRACK, so the texts are not interchangeable.
  // The truncated body announces 50 bytes and brings 5.
  const row rows[] = {
      {"duplicate Call-ID", replace(peer_request("OPTIONS"), "Call-ID: call-1\r\n", "Call-ID: a\r\nCall-ID: b\r\n"),
       "SIP/2.0 400 Bad Request"},
      {"other version", replace(peer_request("OPTIONS"), "SIP/2.0\r\nVia", "SIP/3.0\r\nVia"),
       "SIP/2.0 505 Version Not Supported"},
      {"method differs from CSeq", replace(peer_request("OPTIONS"), "CSeq: 1 OPTIONS", "CSeq: 1 INFO"),
       "SIP/2.0 400 Bad Request"},
      {"unknown method", peer_request("FOO"), "SIP/2.0 501 Not Implemented"},
      {"BYE outside a dialog", peer_request("BYE", "", "", "call-x", 1, "t1"),
       "SIP/2.0 481 Call Leg/Transaction Does Not Exist"},
      {"CANCEL outside a dialog", peer_request("CANCEL"), "SIP/2.0 481 Call Leg/Transaction Does Not Exist"},
      {"PRACK outside a dialog", peer_request("PRACK"), "SIP/2.0 481 Call Leg/Transaction Does Not Exist"},
      {"no such identity", replace(peer_request("INVITE"), "sip:100@", "sip:999@"), "SIP/2.0 404 Not found"},
      {"no such identity, To tag", replace(peer_request("INVITE", "", "", "call-1", 1, "x"), "sip:100@", "sip:999@"),
       "SIP/2.0 481 Call/Transaction Does Not Exist"},
      {"truncated body over UDP",
       replace(peer_request("MESSAGE", "", "hello"), "Content-Length: 5", "Content-Length: 50"),
       "SIP/2.0 400 Bad Request"},
  };
  for (const row& r : rows) {
    // Emptied for each row, so a size of one means exactly one answer to this packet.
    sent.clear();
    receive(r.packet);
    ASSERT_EQ(sent.size(), 1u) << r.what;
    EXPECT_EQ(sent[0].first_line(), r.status_line) << r.what;
    EXPECT_EQ(sent[0].port, 5062) << r.what;
  }
}

TEST_F(CoreDispatch, AcksKeepAlivesAndMalformedResponsesAreNeverAnswered) {
  receive("\r\n");
  // A bare line break is a keep-alive and leaves no entry in the trace either.
  EXPECT_EQ(stack->trace.count, 0);
  // The same wrong version draws a 505 for OPTIONS in the table above. SIP never answers an ACK,
  // so here the error has to stay silent.
  receive(replace(peer_request("ACK"), "SIP/2.0\r\nVia", "SIP/3.0\r\nVia"));
  receive(peer_request("ACK", "", "", "call-none", 1, "t"));
  // This response has neither From, To nor CSeq, so it cannot be matched to a request.
  receive("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK-a\r\nCall-ID: x\r\n\r\n");
  // A response that has reached its destination carries a single Via. With two it was meant for
  // another hop, so it is dropped, and the log names both values joined by a comma.
  receive("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP a;branch=1\r\nVia: SIP/2.0/UDP b;branch=2\r\n"
          "From: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n");
  // sent is not cleared in between, so this one check covers the five packets above.
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(logged("Ignored reponse with Via: SIP/2.0/UDP a;branch=1, SIP/2.0/UDP b;branch=2"));
}

TEST_F(CoreDispatch, PacketsBeforeTheSendCallbackAreDropped) {
  stack->set_send_callback(nullptr, nullptr);
  // An unknown method normally gets a 501, so the silence comes from the absent callback and not
  // from the request.
  receive(peer_request("FOO"));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(logged("Send callback not initialized yet. Dropping this packet"));
}

TEST_F(CoreDispatch, ReferOutsideADialogMustPassTheIdentitysCheck) {
  receive(peer_request("REFER", "Refer-To: <sip:300@127.0.0.1>\r\n"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 403 Forbidden");
  // A digest challenge needs a password to check the reply against. Before this one is stored the
  // REFER is refused with 403; afterwards the sender is asked for credentials.
  store->set_array_value(aid::user_pass, 1, str("secret"));
  sent.clear();
  receive(peer_request("REFER", "Refer-To: <sip:300@127.0.0.1>\r\n", "", "call-2"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 401 Unauthorized");
  EXPECT_NE(sent[0].header("WWW-Authenticate").find("Digest"), std::string::npos);
  // Neither the refusal nor the challenge may leave a call leg behind.
  EXPECT_TRUE(stack->connections.empty());
}

TEST_F(CoreDispatch, UntrustedSourceOfAnIdentityIsSentToItsProxy) {
  store->set_array_value(aid::user_host, 1, str("127.0.0.9"));
  receive(peer_request("OPTIONS"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 403 Use Proxy");
  store->set_array_value(aid::user_host, 1, str("127.0.0.1"));
  // The host fits the sender again while the outbound proxy points elsewhere. A match with the
  // host is enough, and the request gets its 200.
  store->set_array_value(aid::user_outbound, 1, str("sip:127.0.0.9:5070"));
  sent.clear();
  receive(peer_request("OPTIONS", "", "", "call-2"));
  ASSERT_EQ(sent.size(), 1u);  // trusted: answered by the options handler
  EXPECT_EQ(sent[0].first_line().substr(0, 11), "SIP/2.0 200");
}

// The sender's address decides each time, also when it changes between
// requests and comes back.
TEST_F(CoreDispatch, EachRequestIsCheckedByItsOwnSender) {
  store->set_array_value(aid::user_host, 1, str("127.0.0.9"));
  // The order covers a repeated sender and changes in both directions. A verdict carried over from
  // the previous packet would give the second, fourth or fifth row the wrong answer.
  const struct {
    const char* sender;
    bool trusted;
  } senders[] = {{"127.0.0.1", false}, {"127.0.0.9", true}, {"127.0.0.9", true}, {"127.0.0.1", false},
                 {"127.0.0.9", true}};
  int n = 0;
  for (const auto& s : senders) {
    sent.clear();
    const std::string call = "call-" + std::to_string(++n);
    stack->on_packet(str(peer_request("OPTIONS", "", "", call.c_str()).c_str()), str("udp"), str(s.sender), 5062);
    ASSERT_EQ(sent.size(), 1u) << s.sender;
    EXPECT_EQ(sent[0].first_line().substr(0, 11), s.trusted ? "SIP/2.0 200" : "SIP/2.0 403") << s.sender;
  }
}

TEST_F(CoreDispatch, StreamsFromUntrustedSourcesAreCheckedToo) {
  // Anyone may open a TCP connection to the phone: a stream gets no pass.
  store->set_array_value(aid::user_host, 1, str("127.0.0.9"));
  receive(peer_request("OPTIONS"), "tcp");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 403 Use Proxy");
}

TEST_F(CoreDispatch, ViaOfAReceivedRequest) {
  struct row {
    const char* via;
    const char* host;
    const char* expected;
  };
  const row rows[] = {
      {"SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1;rport", "127.0.0.1",
       "SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1;rport=5062;received=127.0.0.1"},
      {"SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1", "127.0.0.1",
       "SIP/2.0/UDP 10.0.0.9:5062;branch=z9hG4bK-1;received=127.0.0.1"},
      {"SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-1", "127.0.0.1", "SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-1"},
      {"SIP/2.0/TCP 127.0.0.1;rport=1;branch=b", "127.0.0.1", "SIP/2.0/TCP 127.0.0.1;rport=5062;branch=b"},
      {"SIP/2.0/UDP 127.0.0.1:5062;RPort;branch=b", "127.0.0.1", "SIP/2.0/UDP 127.0.0.1:5062;rport=5062;branch=b"},
      {"SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-rport;x=rport", "127.0.0.1",
       "SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-rport;x=rport"},
      {"SIP/2.0/UDP 127.0.0.1:5062 ; rport ;branch=b", "127.0.0.1", "SIP/2.0/UDP 127.0.0.1:5062;rport=5062;branch=b"},
  };
  // Each row twice in a row (the second time from the Via kept last), the
  // table twice, and the same Via from another sender and port.
  for (int round = 0; round < 4; ++round)
    for (const row& r : rows) {
      sip_message m;
      m.via.push_back(str(r.via));
      stack->mark_via_received(m, str(r.host), 5062);
      EXPECT_EQ(S(m.via.front()), r.expected) << r.via;
      // In rounds 0 and 2 a Via is marked once, so the one handled just before was a different
      // row. Rounds 1 and 3 mark it a second time at once, and the result must be the same either
      // way.
      if (round % 2 == 0) continue;
      sip_message again;
      again.via.push_back(str(r.via));
      stack->mark_via_received(again, str(r.host), 5062);
      EXPECT_EQ(S(again.via.front()), r.expected) << r.via;
    }
  // From here the Via text stays the same while first the port and then the host changes. A result
  // remembered by text alone would still say rport=5062 for the sender on port 6000.
  sip_message m;
  m.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport"));
  stack->mark_via_received(m, str("127.0.0.1"), 5062);
  EXPECT_EQ(S(m.via.front()), "SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport=5062");
  sip_message other_port;
  other_port.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport"));
  stack->mark_via_received(other_port, str("127.0.0.1"), 6000);
  EXPECT_EQ(S(other_port.via.front()), "SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport=6000");
  sip_message other_host;
  other_host.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport"));
  stack->mark_via_received(other_host, str("127.0.0.2"), 6000);
  EXPECT_EQ(S(other_host.via.front()), "SIP/2.0/UDP 127.0.0.1:5062;branch=b;rport=6000;received=127.0.0.2");
}

TEST_F(CoreDispatch, ResponsesToTheUnknownIdentityGoBackToTheRportPort) {
  std::string invite = replace(peer_request("INVITE"), "sip:100@", "sip:999@");
  invite = replace(invite, "127.0.0.1:5062;branch", "10.1.1.1:7000;branch");
  receive(invite);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].host, "127.0.0.1");
  EXPECT_EQ(sent[0].port, 5062);
  EXPECT_NE(sent[0].text.find("Via: SIP/2.0/UDP 10.1.1.1:7000;branch=z9hG4bK-peer1;rport=5062;received=127.0.0.1"),
            std::string::npos);
}

TEST_F(CoreDispatch, LoopedRequestIsRefusedWithATag) {
  // The phone's own request comes back to it.
  connection& leg = stack->connections.add_new();
  leg.call_id = str("1");
  leg.outgoing = 1;
  leg.initial_invite = 1;
  leg.rtp_wait = 0;
  leg.remote_target = str("<sip:100@127.0.0.1:5060>");
  stack->send_invite(leg, false, false);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  std::string looped = requests("INVITE")[0].text;
  sent.clear();
  // The packet returns unchanged, with the Call-ID, From tag and Via of the phone's own INVITE.
  receive(looped);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 482 Loop Detected");
  // The INVITE had no To tag yet, so the refusal has to add one of its own, as a final response
  // needs it.
  EXPECT_FALSE(sent[0].parsed().to.tag.empty());
}

// The request and its answer are kept for their lifetimes; their ends
// change nothing shown, so a refresh that rests stays resting.
TEST_F(CoreDispatch, KeptPacketsEndWithoutWakingARestingRefresh) {
  receive(peer_request("OPTIONS"));
  ASSERT_EQ(sent.size(), 1u);
  // One entry for the request and one for its answer; the loop below waits for both to go.
  ASSERT_EQ(stack->received_packets.count(), 1);
  ASSERT_EQ(stack->pending_packets.count(), 1);
  timeout refresh;
  TIMEOUT_START(refresh, 500, [](void*, void*) {}, -1, nullptr, nullptr);
  refresh.setRestful(nullptr, nullptr, timeout::rest_rule::after_each_run);
  int ended = 0;
  while (!stack->received_packets.empty() || !stack->pending_packets.empty()) {
    // The clock moves to the next due timer, not by a fixed step, so the two lifetime ends are
    // seen one at a time.
    const int64_t next = timeout::msToNext();
    // A negative value would mean that no timer is left to remove the packets still kept, and the
    // loop would never finish.
    ASSERT_GE(next, 0);
    const int kept = stack->received_packets.count() + stack->pending_packets.count();
    clock_advance_ms(next);
    timeout::runDue();
    // The sum is unchanged when another timer ran in this step, such as the refresh itself. The
    // resting state is checked only after a packet has gone.
    if (stack->received_packets.count() + stack->pending_packets.count() == kept) continue;
    ++ended;
    EXPECT_TRUE(refresh.resting()) << "after lifetime end " << ended;
  }
  // Two separate steps: had both packets ended in the same one, this would be 1.
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(sent.size(), 1u);
  refresh.stop();
}

}  // namespace
