// Small services the transport and the phone process call on the stack.

#include "reg_fixture.h"

// State 1 lets REGISTER use the flow and stays at 1, so it works repeatedly. State 2 lets a single
// INVITE use it and falls back to 0, after which the next INVITE is refused. A method that doesn't
// fit the state changes nothing.
TEST_F(RegTest, RegistrationFlowIsOneShotForInviteAndStandingForRegister) {
  struct step {
    int state;
    const char* method;
    bool expected;
    int state_after;
  } steps[] = {
      {0, "REGISTER", false, 0}, {0, "INVITE", false, 0},   {1, "REGISTER", true, 1},
      {1, "REGISTER", true, 1},  {1, "INVITE", false, 1},   {2, "REGISTER", false, 2},
      {2, "INVITE", true, 0},    {0, "INVITE", false, 0},
  };
  for (const step& s : steps) {
    reg().redial_state = s.state;
    EXPECT_EQ(stack->use_registration_flow(0, str(s.method)), s.expected) << s.state << " " << s.method;
    EXPECT_EQ(reg().redial_state, s.state_after) << s.state << " " << s.method;
  }
  // With twelve identities numbered from 0, index 12 is out of range and must give false.
  EXPECT_FALSE(stack->use_registration_flow(12, str("REGISTER")));
}

TEST_F(RegTest, MediaFailureOfAnUnknownCallChangesNothing) {
  // No leg has the id 4711; both calls must cope with that and not create one.
  stack->set_call_direction_tag(str("4711"), 0);
  stack->on_rtp_stats(str("RC4711"), str("TUNNEL TCP CLOSE LPCP/1.1\r\nName: RC4711\r\n\r\n"));
  EXPECT_EQ(stack->connections.count(false), 0);
}

TEST_F(RegTest, ResponseFindsTheSourceOfItsRequestByBranch) {
  const char* request =
      "OPTIONS sip:100@127.0.0.1 SIP/2.0\r\n"
      "Via: SIP/2.0/TCP 127.0.0.1:5099;branch=z9hG4bK-Abc1;rport\r\n"
      "From: <sip:peer@127.0.0.1>;tag=p1\r\nTo: <sip:100@127.0.0.1>\r\n"
      "Call-ID: src-1\r\nCSeq: 7 OPTIONS\r\nContent-Length: 0\r\n\r\n";
  sip_message received{str(request)};
  // Port 40123 differs from the 5099 in the Via, so a match proves that the answer is the packet's
  // real source and not the address it claims.
  received.source = host_port(str("127.0.0.1"), 40123);
  stack->received_packets.add(1, received);

  // The branch must be present and match in exact case, and the CSeq must match too.
  struct row {
    const char* via;
    const char* cseq;
    bool found;
  } rows[] = {
      {"SIP/2.0/TCP 127.0.0.1:5099;branch=z9hG4bK-Abc1;rport", "7 OPTIONS", true},
      {"SIP/2.0/TCP 127.0.0.1:5099;branch=z9hG4bK-abc1;rport", "7 OPTIONS", false},  // branches are exact
      {"SIP/2.0/TCP 127.0.0.1:5099;branch=z9hG4bK-Abc1", "8 OPTIONS", false},
      {"SIP/2.0/TCP 127.0.0.1:5099", "7 OPTIONS", false},
  };
  for (const row& r : rows) {
    std::string text = std::string("SIP/2.0 200 OK\r\nVia: ") + r.via +
                       "\r\nFrom: <sip:peer@127.0.0.1>;tag=p1\r\nTo: <sip:100@127.0.0.1>;tag=x\r\n"
                       "Call-ID: src-1\r\nCSeq: " + r.cseq + "\r\nContent-Length: 0\r\n\r\n";
    host_port source;
    EXPECT_EQ(stack->received_request_source(sip_message(str(text.c_str())), source), r.found) << r.via << r.cseq;
    if (r.found) {
      EXPECT_EQ(source, host_port(str("127.0.0.1"), 40123));
    }
  }
}
