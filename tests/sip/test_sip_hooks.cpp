// Small services the transport and the phone process call on the stack.

#include "reg_fixture.h"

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
  EXPECT_FALSE(stack->use_registration_flow(12, str("REGISTER")));
}

TEST_F(RegTest, MediaFailureOfAnUnknownCallChangesNothing) {
  stack->set_call_direction_tag(str("4711"), 0);
  stack->on_rtp_stats(str("RC4711"), str("TUNNEL TCP CLOSE LPCP/1.1\r\nName: RC4711\r\n\r\n"));
  EXPECT_EQ(stack->connections.count(false), 0);
}
