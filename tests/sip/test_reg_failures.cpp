// Failure responses to the requests of a call leg.

#include "reg_fixture.h"
#include "settings/language.h"

namespace {

class FailureTest : public RegTest {
 protected:
  connection& leg(dialog_phase dialog_state, const char* method = "INVITE") {
    connection& c = stack->connections.add_new();
    c.call_id = str("7");
    c.sip_call_id = str("leg-1@192.0.2.5");
    c.dialog_state = dialog_state;
    c.outgoing = 1;
    c.message.cseq_method = str(method);
    return c;
  }
  void fail(connection& c, int code, const char* reason, const char* headers = "") {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason +
                    "\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;branch=z9hG4bK-1\r\nFrom: <sip:a@x>;tag=1\r\nTo: <sip:b@y>;tag=2\r\n"
                    "Call-ID: leg-1@192.0.2.5\r\nCSeq: 2 " +
                    S(c.message.cseq_method) + "\r\n" + headers + "Content-Length: 0\r\n\r\n";
    c.message = sip_message(str(t.c_str()));
    stack->process_failure_response(code, c);
  }
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const str& c : gui_events.calls)
      if (c.starts_with(str("if_unreach")) || c.starts_with(str("if_busy"))) out.push_back(S(c));
    return out;
  }
};

TEST_F(FailureTest, InitialInviteFailuresEndTheCall) {
  struct failure_case {
    int handler;
    const char* overlap;
    const char* report;  // prefix of the GUI call
  };
  const failure_case cases[] = {
      {486, "off", "if_busy"}, {484, "off", "if_unreach"}, {484, "on", "if_unreach"}, {403, "off", "if_unreach"},
      {404, "off", "if_unreach"}, {600, "off", "if_unreach"}, {400, "off", "if_unreach"}, {500, "off", "if_unreach"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.handler);
    gui_events.calls.clear();
    store->set_value(sid::overlap_dialing, str(c.overlap));
    connection& l = leg(dialog_phase::proceeding);
    fail(l, c.handler, "Failed");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].rfind(c.report, 0), 0u) << reports()[0];
    EXPECT_TRUE(l.deleting);
    stack->connections.legs.clear();
  }
}

TEST_F(FailureTest, ServerErrorToAParkRequestOnlyShowsWhy) {
  for (int code : {500, 599}) {
    SCOPED_TRACE(code);
    gui_events.calls.clear();
    connection& l = leg(dialog_phase::proceeding);
    l.content_type = str("Application/MS-Call-Park+XML");
    fail(l, code, "Server Error", "ms-diagnostics: 35003;reason=\"Orbit full\"\r\n");
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(l.deleting);
    stack->connections.legs.clear();
  }
}

TEST_F(FailureTest, ParkFailureText) {
  const std::string fallback = S(get_text_by_key(stack->config().store(), str("park_failed_reason")));
  struct {
    const char* headers;
    std::string text;
  } cases[] = {
      {"ms-diagnostics: 35003;reason=\"Orbit full\"\r\n", "Orbit full"},
      {"ms-diagnostics-public: 35004;reason=\"No orbit\"\r\n", "No orbit"},
      {"ms-diagnostics: 35002;reason=\"Not allowed\"\r\n", fallback},
      {"ms-diagnostics: 35003\r\n", fallback},
      {"", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    const std::string t = std::string("SIP/2.0 500 Error\r\nCSeq: 1 INVITE\r\n") + c.headers + "\r\n";
    EXPECT_EQ(S(stack->park_failure_text(sip_message(str(t.c_str())))), c.text);
  }
}

TEST_F(FailureTest, FailedInviteRestoresTheOfferedPayloadTable) {
  auto table = [](std::initializer_list<int> numbers) {
    payload_format_map formats;
    int pos = 0;
    for (int n : numbers) {
      Rtpmap_ r;
      r.negotiated_pt = n;
      formats.insert(pos++, r);
    }
    return formats;
  };
  auto numbers = [](const payload_format_map& formats) {
    std::vector<int> out;
    for (const auto& e : formats) out.push_back(e.value.negotiated_pt);
    return out;
  };
  connection& l = leg(dialog_phase::confirmed);
  l.codec_map = table({0, 8, 101});
  l.rtp->formats = table({18});  // what the rejected re-INVITE's answer left
  fail(l, 488, "Not Acceptable Here");
  EXPECT_EQ(numbers(l.rtp->formats), (std::vector<int>{0, 8, 101}));
  // Without a taken copy the port keeps its table.
  connection& fresh = leg(dialog_phase::confirmed);
  fresh.rtp->formats = table({18});
  fail(fresh, 488, "Not Acceptable Here");
  EXPECT_EQ(numbers(fresh.rtp->formats), (std::vector<int>{18}));
}

TEST_F(FailureTest, EstablishedCallsSurviveMostFailures) {
  for (int code : {486, 488, 500}) {
    connection& l = leg(dialog_phase::confirmed);
    fail(l, code, "Nope");
    EXPECT_TRUE(reports().empty()) << code;
    EXPECT_FALSE(l.deleting) << code;
    stack->connections.legs.clear();
  }
  // 481 and 408 to a re-INVITE or BYE end the dialog, and so does 404 to a
  // re-INVITE (the GUI is told).
  for (const char* method : {"INVITE", "BYE"}) {
    for (int code : {481, 408, 404}) {
      if (code == 404 && std::string(method) == "BYE") continue;
      connection& l = leg(dialog_phase::confirmed, method);
      fail(l, code, "Gone");
      EXPECT_TRUE(l.deleting) << method << " " << code;
      stack->connections.legs.clear();
    }
  }
  gui_events.calls.clear();
  connection& l = leg(dialog_phase::confirmed);
  fail(l, 404, "Not Found");
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(FailureTest, NetworkBusyWarningIsKept) {
  connection& l = leg(dialog_phase::proceeding);
  fail(l, 488, "Not Acceptable Here", "Warning: 370 proxy \"insufficient bandwidth\"\r\n");
  EXPECT_EQ(l.warning_code, 370);
}

TEST_F(FailureTest, SessionIntervalTooSmall) {
  connection& l = leg(dialog_phase::proceeding);
  l.session_expires_text = str("90;refresher=uac");
  fail(l, 422, "Session Interval Too Small", "Min-SE: 1800\r\n");
  EXPECT_EQ(S(l.session_expires_text), "1800;refresher=uac");
  EXPECT_EQ(l.min_se, 1800);
  connection& m = leg(dialog_phase::proceeding);
  m.session_expires_text = str("300");
  m.session_interval = 300;
  fail(m, 422, "Session Interval Too Small");
  EXPECT_EQ(S(m.session_expires_text), "600");
  EXPECT_EQ(m.session_interval, 600);
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(l.deleting || m.deleting);
}

// A 422 that asks for no more than the INVITE offered, or doubles without
// end, would repeat the INVITE for ever: the call fails instead.
TEST_F(FailureTest, SessionIntervalTooSmallIsNotRepeatedForEver) {
  struct refusal {
    const char* sent;
    const char* min_se;
  };
  const refusal cases[] = {
      {"1800;refresher=uac", "Min-SE: 1800\r\n"},  // the same again
      {"1800", "Min-SE: 900\r\n"},                 // less than offered
      {"0", ""},                                    // nothing to double
      {"86400", ""},                                // doubled past a day
  };
  for (const refusal& r : cases) {
    gui_events.calls.clear();
    connection& l = leg(dialog_phase::proceeding);
    l.session_expires_text = str(r.sent);
    l.session_interval = 3600;
    fail(l, 422, "Session Interval Too Small", r.min_se);
    EXPECT_TRUE(l.deleting) << r.sent << " " << r.min_se;
    EXPECT_EQ(reports().size(), 1u) << r.sent << " " << r.min_se;
    EXPECT_EQ(S(l.session_expires_text), r.sent);
    stack->connections.legs.clear();
  }
  // The peer's Min-SE after an earlier, larger one: the larger one holds.
  connection& l = leg(dialog_phase::proceeding);
  l.session_expires_text = str("90");
  l.min_se = 1800;
  fail(l, 422, "Session Interval Too Small", "Min-SE: 1000\r\n");
  EXPECT_EQ(S(l.session_expires_text), "1800");
  EXPECT_FALSE(l.deleting);
}

TEST_F(FailureTest, RequestPendingRepeats) {
  connection& l = leg(dialog_phase::confirmed);
  std::vector<std::pair<int, int>> expected = {{2100, 4000}, {2600, 4500}, {3100, 5000},
                                               {3600, 5500}, {4100, 6000}, {4600, 6500}};
  for (const auto& [low, high] : expected) {
    l.timer.stop();
    fail(l, 491, "Request Pending");
    ASSERT_TRUE(l.timer.armed());
    EXPECT_GE(l.timer.remainingMs(), low);
    EXPECT_LE(l.timer.remainingMs(), high);
  }
  l.timer.stop();
  fail(l, 491, "Request Pending");
  EXPECT_FALSE(l.timer.armed());
  // Not confirmed yet: not repeated, the call ends.
  connection& early = leg(dialog_phase::early);
  fail(early, 491, "Request Pending");
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_TRUE(early.deleting);
}

}  // namespace
