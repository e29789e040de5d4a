// Successful responses of call legs and the session timer.

#include "support/unlinked_media.h"
#include "reg_fixture.h"

namespace {

class SuccessTest : public RegTest {
 protected:
  // Adds a confirmed outgoing leg without any INVITE being exchanged. The reference is to an entry
  // of the stack's own list, so tests take a new one after clearing the legs.
  connection& call() {
    connection& c = stack->connections.add_new();
    c.call_id = str("3");
    c.identity = 0;
    c.outgoing = 1;
    c.dialog_state = dialog_phase::confirmed;
    c.sip_call_id = str("ok@192.0.2.5");
    c.remote_target = from_to_spec(str("<sip:bob@127.0.0.1:5070>"));
    return c;
  }
  // Builds a response and gives it directly to the handler. The method goes into CSeq, which tells
  // the handler what was answered. Extra headers must each end with CRLF, as Content-Length
  // follows at once.
  void ok(connection& c, const char* method, const std::string& headers = "", int code = 200) {
    std::string t = "SIP/2.0 " + std::to_string(code) +
                    " OK\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;branch=z9hG4bK-1\r\nFrom: <sip:alice@x>;tag=1\r\n"
                    "To: <sip:bob@y>;tag=2\r\nCall-ID: ok@192.0.2.5\r\nCSeq: 2 " +
                    std::string(method) + "\r\n" + headers + "Content-Length: 0\r\n\r\n";
    c.message = sip_message(str(t.c_str()));
    stack->process_response_by_handler(code, c);
  }
};

TEST_F(SuccessTest, ParkResultWhateverTheMethod) {
  connection& c = call();
  c.message = sip_message(str(
      "SIP/2.0 200 OK\r\nCall-ID: ok@192.0.2.5\r\nCSeq: 2 INVITE\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\n"
      "Content-Type: Application/MS-Call-Park+XML\r\nContent-Length: 63\r\n\r\n"
      "<parkResult><Orbit>7001</Orbit><orbit>7002</orbit></parkResult>"));
  // The CSeq names INVITE, yet the content type decides, whatever its letter case, and the leg
  // ends.
  stack->process_response_by_handler(200, c);
  EXPECT_EQ(c.dialog_state, dialog_phase::terminated);
  // Not taken as a call's answer: no SDP wanted, no BYE.
  for (const sent_pdu& p : sent) EXPECT_NE(p.data.rfind("BYE ", 0), 0u);
}

TEST_F(SuccessTest, ParkOrbitIsTheFirstOrbitChild) {
  struct {
    const char* body;
    bool found;
    const char* orbit;
  } cases[] = {
      {"<parkResult><x>1</x><Orbit>7001</Orbit><orbit>7002</orbit></parkResult>", true, "7001"},
      {"<?xml version=\"1.0\"?><parkResult><orbit/></parkResult>", true, ""},
      {"<parkResult><result>ok</result></parkResult>", false, ""},
      {"not xml", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Starts with a value so that a failed search is seen to empty it. An empty orbit element
    // still counts as found, unlike a missing one.
    str orbit("stale");
    EXPECT_EQ(sip::park_orbit(str(c.body), orbit), c.found);
    EXPECT_EQ(S(orbit), c.orbit);
  }
}

TEST_F(SuccessTest, SessionTimer) {
  struct timer_case {
    const char* header;
    const char* server_type;
    int min_se;
    const char* expires_text;
    int64_t delay_ms;
  };
  // The interval is raised to at least 10 s and to min_se, so 5 becomes 10 and 60 becomes 90, and
  // is cut to 2147483 s, whose milliseconds still fit 32 signed bits. As uac the timer runs for
  // half of it: 1800 gives 900000 ms. As uas it runs for all of it, up to 14 days: 1209600000 ms.
  // Without a refresher, "default" picks uac and "ocs" picks uas.
  const timer_case cases[] = {
      {"Session-Expires: 5;refresher=uac\r\n", "default", 0, "10;refresher=uac", 5000},
      {"Session-Expires: 1800\r\n", "default", 90, "1800;refresher=uac", 900000},
      {"Session-Expires: 1800\r\n", "ocs", 90, "1800;refresher=uas", 1800000},
      {"Session-Expires: 3000000;refresher=uas\r\n", "default", 90, "2147483;refresher=uas", 1209600000},
      {"Session-Expires: 60;refresher=uac\r\n", "default", 90, "90;refresher=uac", 45000},
      {"Session-Expires: 3000000;refresher=uac\r\n", "default", 90, "2147483;refresher=uac", 1073741000},
  };
  for (const timer_case& c : cases) {
    SCOPED_TRACE(c.header);
    store->set_array_value(aid::user_server_type, 1, str(c.server_type));
    connection& l = call();
    l.min_se = c.min_se;
    l.message = sip_message(str((std::string("SIP/2.0 200 OK\r\nCall-ID: a\r\nCSeq: 1 INVITE\r\nFrom: <sip:a@b>\r\n"
                                             "To: <sip:c@d>\r\n") +
                                 c.header + "\r\n")
                                    .c_str()));
    stack->process_timer(l);
    EXPECT_EQ(S(l.session_expires_text), c.expires_text);
    // An exact match is possible because the manual clock stands still between arming and reading.
    EXPECT_EQ(l.timer.remainingMs(), c.delay_ms);
    stack->connections.legs.clear();
  }
  // With timer support off the same kind of header must leave no trace on the leg.
  store->set_value(sid::timer_support, str("off"));
  connection& l = call();
  l.message = sip_message(str("SIP/2.0 200 OK\r\nCall-ID: a\r\nCSeq: 1 INVITE\r\nFrom: <sip:a@b>\r\nTo: <sip:c@d>\r\n"
                              "Session-Expires: 90\r\n\r\n"));
  stack->process_timer(l);
  EXPECT_FALSE(l.timer.armed());
  EXPECT_TRUE(l.session_expires_text.empty());
}

TEST_F(SuccessTest, ByeReferAndCancelledInvite) {
  connection& l = call();
  ok(l, "BYE");
  // The leg is only marked, not removed, so it can still be read here.
  EXPECT_TRUE(l.deleting);
  stack->connections.legs.clear();

  connection& t = call();
  t.refer_to = str("<sip:carol@x>");
  ok(t, "INFO", "", 202);
  // A 202 to another method must leave the transfer target alone; only the answer to REFER clears
  // it.
  EXPECT_FALSE(t.refer_to.empty());
  ok(t, "REFER", "", 202);
  EXPECT_TRUE(t.refer_to.empty());

  // The call was cancelled, but its 200 arrives all the same. It must not reach the GUI, send
  // anything or start the session timer, although it carries Session-Expires.
  connection& c = call();
  c.cancelled = 1;
  gui_events.calls.clear();
  sent.clear();
  ok(c, "INVITE", "Session-Expires: 90\r\n");
  EXPECT_TRUE(gui_events.calls.empty());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(c.timer.armed());
}

TEST_F(SuccessTest, InviteAnswerReportsByHoldState) {
  struct hold_case {
    int hold_state;
    const char* report;
  };
  for (const hold_case& h : {hold_case{3, "if_connected"}, hold_case{1, "if_hold"}}) {
    // Cleared for each case, so a report from the previous one cannot satisfy the search below.
    gui_events.calls.clear();
    connection& l = call();
    l.hold_state = h.hold_state;
    // The answer built by ok has no body, so the leg needs a description from before.
    l.remote_sdp.absent = false;  // the description of an earlier 183 stands
    ok(l, "INVITE");
    bool found = false;
    for (const str& g : gui_events.calls)
      if (g.starts_with(str(h.report))) found = true;
    EXPECT_TRUE(found) << h.report;
    stack->connections.legs.clear();
  }
}

// Records the ring-or-early-media requests instead of sending them.
class ring_media : public unlinked_media {
 public:
  // Joins the arguments with bars so that empty ones stay visible: an id with empty timeout and
  // script is recorded as the id followed by "||".
  void RingOrEarlyMedia(const str& ssrc, const str& timeout_ms, const str& script) override {
    calls.push_back(S(ssrc) + "|" + S(timeout_ms) + "|" + S(script));
  }
  std::vector<std::string> calls;
};

// The stack sends its media requests to a recorder.
class SuccessRingbackTest : public SuccessTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so the recorder is already in place when that runs.
    stack_media = &media;
    SuccessTest::SetUp();
  }
  ring_media media;
};

TEST_F(SuccessRingbackTest, InviteAnswerEndsTheRingbackFallback) {
  connection& l = call();
  l.remote_sdp.absent = false;
  const std::string ssrc = S(l.rtp->ssrc);
  ASSERT_EQ(ssrc.size(), 4u);
  ok(l, "INVITE");
  ok(l, "INFO");  // only the answer to the INVITE
  // Exactly one request, from the INVITE answer, with empty timeout and script; the INFO answer
  // adds none.
  EXPECT_EQ(media.calls, (std::vector<std::string>{ssrc + "||"}));
}

}  // namespace
