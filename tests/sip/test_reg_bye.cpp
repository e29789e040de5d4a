// The peer's BYE and ACK within a dialog.

#include "reg_fixture.h"

namespace {

// Hands in-dialog requests of the peer directly to the stack's handlers and checks what becomes of
// the leg. call() sets up a confirmed dialog by hand, with no INVITE exchanged; bye() or the test
// itself then places the parsed message in the leg, where the handler reads it. The call IDs and
// tags are the same for each leg, so the tests that loop over cases remove the legs after each
// one.
class ByeTest : public RegTest {
 protected:
  connection& call(int outgoing) {
    connection& c = stack->connections.add_new();
    c.call_id = str("11");
    c.identity = 0;
    c.outgoing = outgoing;
    c.dialog_state = dialog_phase::confirmed;
    c.sip_call_id = str("bye@192.0.2.5");
    c.remote_target = from_to_spec(str("<sip:bob@127.0.0.1:5070>"));
    c.local_party = from_to_spec(str("<sip:alice@127.0.0.1>;tag=1"));
    c.remote_party = from_to_spec(str("<sip:bob@127.0.0.1>;tag=2"));
    return c;
  }
  void bye(connection& c, const std::string& headers) {
    std::string t = "BYE sip:alice@192.0.2.5 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-9\r\n"
                    "From: <sip:bob@127.0.0.1>;tag=2\r\nTo: <sip:alice@127.0.0.1>;tag=1\r\nCall-ID: bye@192.0.2.5\r\n"
                    "CSeq: 5 BYE\r\n" +
                    headers + "Content-Length: 0\r\n\r\n";
    c.message = sip_message(str(t.c_str()));
    // The Via headers are copied to the leg by hand, since the message does not come through the
    // normal receive path; the 200 for the BYE needs them.
    c.request_vias = c.message.via;
    stack->process_remote_bye(c);
  }
  int oks() const {
    int n = 0;
    // The status line alone would count any 200, so the end of the CSeq line is looked for too.
    for (const sent_pdu& p : sent)
      if (p.data.rfind("SIP/2.0 200", 0) == 0 && p.data.find("BYE\r\n") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(ByeTest, ReasonAndReleaseSide) {
  struct bye_case {
    int outgoing;
    const char* reason;
    const char* text;
    const char* side;
  };
  // The shown text comes from the SIP part of the Reason header: "Normal" belongs to Q.850 and
  // leaves it empty, while the combined header yields "Away" from its second part. The side
  // depends on the direction of the call: a BYE from the peer gives "AN" on an outgoing call and
  // "OR" on an incoming one.
  const bye_case cases[] = {
      {1, "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n", "Call completed elsewhere", "AN"},
      {0, "Reason: Q.850;cause=16;text=\"Normal\"\r\n", "", "OR"},
      {1, "Reason: Q.850;cause=16, SIP;cause=480;text=\"Away\"\r\n", "Away", "AN"},
  };
  for (const bye_case& c : cases) {
    SCOPED_TRACE(c.reason);
    connection& l = call(c.outgoing);
    bye(l, c.reason);
    EXPECT_EQ(S(l.reason_text), c.text);
    EXPECT_EQ(S(l.sdr), c.side);
    EXPECT_TRUE(l.deleting);
    stack->connections.legs.clear();
  }
  // The sent packets are not cleared between the cases, so three cases add up to one 200 each.
  EXPECT_EQ(oks(), 3);
}

TEST_F(ByeTest, MusicOnHoldDialogIsReleased) {
  connection& moh = stack->connections.add_new();
  moh.call_id = str("moh-1");
  moh.sip_call_id = str("moh-abc");
  moh.identity = 0;
  // The number is kept because the release may remove the leg from the list, after which the
  // reference moh must not be used.
  const int moh_id = moh.id;
  connection& l = call(1);
  l.moh_call_id = str("moh-abc");
  bye(l, "");
  EXPECT_TRUE(l.moh_call_id.empty());
  connection* left = stack->connections.find_by_id(moh_id);
  // The leg may be gone already or just be marked for removal; either way it has been released.
  EXPECT_TRUE(left == nullptr || left->deleting || left->terminated);
}

// An ACK without a body ends the pending offer and marks the INVITE as completed.
TEST_F(ByeTest, AckCompletesTheInvite) {
  connection& l = call(0);
  l.offer_pending = 1;
  l.message = sip_message(str("ACK sip:alice@192.0.2.5 SIP/2.0\r\nCall-ID: bye@192.0.2.5\r\nCSeq: 1 ACK\r\n"
                              "From: <sip:bob@127.0.0.1>;tag=2\r\nTo: <sip:alice@127.0.0.1>;tag=1\r\n\r\n"));
  stack->process_dialog_ack(l);
  EXPECT_EQ(l.offer_pending, 0);
  EXPECT_EQ(l.invite_completed, 1);
}

// The ACK brings the peer's SDP answer. With "sendonly" the hold state goes from 3 to 1 and the
// interface gets one if_hold event; with "sendrecv" it stays at 3 and there is no event.
TEST_F(ByeTest, AckWithAnAnswerReportsTheHoldState) {
  struct {
    const char* direction;
    const char* report;
  } cases[] = {{"sendonly", "if_hold"}, {"sendrecv", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    gui_events.calls.clear();
    connection& l = call(0);
    l.sent_ok = 1;
    l.hold_state = 3;
    // The state last reported is set to the current one, so an event can come only from a change
    // made by the ACK.
    l.set_reported_hold_state(3);
    const std::string body = std::string("v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                         "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=") +
                             c.direction + "\r\n";
    const std::string t = "ACK sip:alice@192.0.2.5 SIP/2.0\r\nCall-ID: bye@192.0.2.5\r\nCSeq: 1 ACK\r\n"
                          "From: <sip:bob@127.0.0.1>;tag=2\r\nTo: <sip:alice@127.0.0.1>;tag=1\r\n"
                          "Content-Type: application/sdp\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    l.message = sip_message(str(t.c_str()));
    stack->process_dialog_ack(l);
    int holds = 0;
    // The space after the name keeps longer event names with the same beginning out of the count.
    for (const str& call : gui_events.calls)
      if (call.starts_with(str("if_hold "))) ++holds;
    EXPECT_EQ(holds, c.report ? 1 : 0);
    EXPECT_EQ(l.hold_state, c.report ? 1 : 3);
    stack->connections.legs.clear();
  }
}

}  // namespace
