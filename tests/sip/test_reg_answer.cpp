// The phone's SDP answer to an incoming offer, as the 183 and the 200 carry
// it: its session part holds the phone's address and the line its own port.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// Checks the SDP that the phone sends for an incoming call, whichever message carries it.
// incoming() brings a leg to the ringing state; the tests then have a 183, a 200 or an UPDATE
// sent, and expect_answer() applies the same checks to each of them. The sent packets are cleared
// in between, so the counts cover just the step under test.
class AnswerSdpTest : public SipCoreTest {
 protected:
  connection& incoming() {
    receive(peer_request("INVITE", "", offer(), "call-1"));
    connection& leg = *stack->connections.find_by_sip_call_id(str("call-1"));
    // The media port has to be there before an answer is built: it is the 40000 that expect_answer
    // looks for in the m= line.
    ports_allocated(leg);
    leg.remote_target = str("<sip:alice@127.0.0.1:5062>");
    leg.set_call_id(leg.call_id, true);  // the GUI rings
    return leg;
  }
  static size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  static void expect_answer(const wire_packet& p) {
    const std::string body = S(p.parsed().body);
    SCOPED_TRACE(body);
    EXPECT_NE(body.find(" IN IP4 127.0.0.1\r\n"), std::string::npos);  // origin
    EXPECT_NE(body.find("c=IN IP4 127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(body.find("m=audio 40000 "), std::string::npos);
    // Exactly one such line: when the 183 has already carried the answer, the 200 must not add the
    // attribute a second time.
    EXPECT_EQ(count(body, "a=rtcp-xr:"), 1u);
  }
};

TEST_F(AnswerSdpTest, OkCarriesTheFilledAnswer) {
  store->set_value(sid::rtcp_xr, str("rcvr-rtt=all"));
  connection& leg = incoming();
  sent.clear();
  stack->answer_call(leg.call_id);
  ASSERT_EQ(with_status(200).size(), 1u);
  expect_answer(with_status(200)[0]);
}

// The setting makes the 200 repeat the SDP that the 183 has already carried, so both messages have
// to pass the same checks.
TEST_F(AnswerSdpTest, EarlyMediaAndForcedOkRepeatTheAnswerOnce) {
  store->set_value(sid::rtcp_xr, str("rcvr-rtt=all"));
  store->set_value(sid::sdp_forced_in_200_response, str("on"));
  connection& leg = incoming();
  sent.clear();
  stack->send_183(leg);
  ASSERT_EQ(with_status(183).size(), 1u);
  expect_answer(with_status(183)[0]);
  stack->answer_call(leg.call_id);
  ASSERT_EQ(with_status(200).size(), 1u);
  expect_answer(with_status(200)[0]);
}

TEST_F(AnswerSdpTest, UpdateCarriesTheFilledDescription) {
  store->set_value(sid::rtcp_xr, str("rcvr-rtt=all"));
  connection& leg = incoming();
  stack->answer_call(leg.call_id);
  // Taken after the answer and before the UPDATE: a new description in the same session raises the
  // version by exactly one.
  const uint64_t version = leg.local_sdp.version;
  sent.clear();
  stack->send_update(leg);
  ASSERT_EQ(requests("UPDATE").size(), 1u);
  expect_answer(requests("UPDATE")[0]);
  EXPECT_EQ(leg.local_sdp.version, version + 1);
  // The address follows the hold state of the moment (old-style hold).
  leg.hold_state = 2;
  leg.direction_significant = 0;
  stack->send_update(leg);
  ASSERT_EQ(requests("UPDATE").size(), 2u);
  EXPECT_NE(S(requests("UPDATE")[1].parsed().body).find("c=IN IP4 0.0.0.0\r\n"), std::string::npos);
}

}  // namespace
