// Emergency calls: Priority, and the location part only where a location
// is known.

#include <gtest/gtest.h>

#include "core_fixture.h"

// Places a call with the emergency flag set and no location given, then parses the INVITE sent
// once ports are allocated: it must carry the emergency priority and a bare SDP body, with no
// Geolocation header.
TEST_F(SipCoreTest, EmergencyInviteWithoutALocationIsAPlainOffer) {
  stack->make_call(str("1"), str("<sip:911@127.0.0.1:5062>"), str(), str(), str(), 1, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  ports_allocated(leg);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  sip_message invite = requests("INVITE").back().parsed();
  EXPECT_EQ(S(invite.get_header(str("Priority"), str())), "emergency");
  EXPECT_EQ(S(invite.content_type), "application/sdp");
  EXPECT_TRUE(invite.get_header(str("Geolocation"), str()).empty());
  EXPECT_GE(invite.body.find(str("m=audio"), true), 0);
}
