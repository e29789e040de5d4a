// The INVITE of an "ocs" identity: voicemail command, conversation id and
// the local subnet.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

class OcsInviteTest : public SipCoreTest {
 protected:
  connection& leg(const char* target) {
    connection& c = stack->connections.add_new();
    c.call_id = str("5");
    c.outgoing = 1;
    c.initial_invite = 1;
    c.rtp_wait = 0;
    c.remote_target = str(target);
    return c;
  }
  std::string header(const char* name) { return requests("INVITE").back().header(name); }
};

TEST_F(OcsInviteTest, VoicemailConversationAndSubnet) {
  store->set_array_value(aid::user_server_type, 1, str("ocs"));
  store->set_value(sid::netmask, str("255.0.0.0"));
  connection& c = leg("<sip:200@127.0.0.1:5062;opaque=App:VoiceMail>");
  stack->send_invite(c, false, false);
  EXPECT_EQ(header("Ms-Exchange-Command"), "skip-pin");
  EXPECT_EQ(header("ms-subnet"), "127.0.0.0");
  const std::string conversation = header("Ms-Conversation-ID");
  ASSERT_EQ(conversation.size(), 32u);
  EXPECT_EQ(conversation.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
  // A later INVITE of the call keeps the conversation.
  c.initial_invite = 0;
  stack->send_invite(c, false, true);
  EXPECT_EQ(header("Ms-Conversation-ID"), conversation);

  connection& plain = leg("<sip:201@127.0.0.1:5062>");
  stack->send_invite(plain, false, false);
  EXPECT_EQ(header("Ms-Exchange-Command"), "");
}

}  // namespace
