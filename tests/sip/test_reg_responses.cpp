// Responses to REGISTER, the refresh and retry timers and the challenges.

#include "reg_fixture.h"

namespace {

using RegResponseTest = RegTest;

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST_F(RegResponseTest, GrantedExpiry) {
  struct expiry_case {
    const char* contact;  // appended to the echoed Contact
    const char* extra;    // header lines
    int expires;          // stored
    int64_t refresh_ms;
    int64_t report_ms;    // "not registered" timer
    bool registered;
  };
  const expiry_case cases[] = {
      {";expires=3600", "", 3600, 1800000, 3600000, true},
      {";expires=10", "", 600, 300000, 600000, true},
      {";expires=3000000", "", 2000000, 1000000000, 1209600000, true},
      {";expires=3600;display-expires=7200", "", 3600, 1800000, 7200000, true},
      {"", "Expires: 1800\r\n", 1800, 900000, 1800000, true},
      {"", "Expires: 0\r\n", 600, 300000, 10000, false},
      // No expiry anywhere: kept as a binding of 600 s, not as a removal.
      {"", "", 600, 300000, 600000, true},
  };
  for (const expiry_case& c : cases) {
    SCOPED_TRACE(std::string(c.contact) + c.extra);
    gui_events.calls.clear();
    start();
    ASSERT_TRUE(respond(200, "OK", c.contact, c.extra));
    EXPECT_EQ(reg().expires, c.expires);
    EXPECT_EQ(ms(reg().reregister_timer), c.refresh_ms);
    EXPECT_EQ(ms(reg().nr_timer), c.report_ms);
    EXPECT_EQ(reg().registered != 0, c.registered);
    ASSERT_EQ(gui_calls("If_Registration").size(), 1u);
    EXPECT_TRUE(has(gui_calls("If_Registration")[0], "CONFIRMED 0"));
    // Leave the record unregistered for the next case.
    reg().registered = 0;
  }
}

TEST_F(RegResponseTest, ZeroExpiryReportsRefusedLater) {
  start();
  ASSERT_TRUE(respond(200, "OK", nullptr, "Expires: 0\r\n"));
  run_until(9999);
  EXPECT_EQ(gui_calls("If_Registration").size(), 1u);
  run_until(10000);
  ASSERT_EQ(gui_calls("If_Registration").size(), 2u);
  EXPECT_TRUE(has(gui_calls("If_Registration")[1], "REFUSED 0"));
}

TEST_F(RegResponseTest, ContactMatching) {
  start();
  // Another device's binding (other +sip.instance, no line of ours) gives
  // nothing: the expiry comes from the Expires header.
  std::string other =
      "Contact: <sip:alice@192.0.2.99>;expires=50;+sip.instance=\"<urn:uuid:00000000-0000-4000-8000-000000000000>\"\r\n"
      "Expires: 900\r\n";
  ASSERT_TRUE(respond(200, "OK", nullptr, other));
  EXPECT_EQ(reg().expires, 900);
  EXPECT_EQ(gui_calls("If_Registration").size(), 1u);
  // Our own Contact with a GRUU: its parameters win over the header.
  stack->send_register(0, str("3600"));
  ASSERT_TRUE(respond(200, "OK", ";expires=120;gruu=\"sip:alice@example.com;gr=x\"", "Expires: 900\r\n"));
  EXPECT_EQ(reg().expires, 120);
  EXPECT_EQ(S(reg().gruu), "sip:alice@example.com;gr=x");
}

TEST_F(RegResponseTest, ResponsesMatchCallIdAndCSeq) {
  start();
  const std::string first = last_register();
  stack->send_register(0, str("3600"));
  // An answer to the older REGISTER is not taken for the current one.
  EXPECT_TRUE(stack->process_register_response(answer(first, 200, "OK", ";expires=3600"), str("udp"),
                                               str("127.0.0.1"), 5070));
  EXPECT_FALSE(reg().registered);
  // A Call-ID of no identity is not a registration response at all.
  sip_message foreign = answer(last_register(), 200, "OK", ";expires=3600");
  foreign.call_id = str("other-call");
  EXPECT_FALSE(stack->process_register_response(foreign, str("udp"), str("127.0.0.1"), 5070));
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  EXPECT_TRUE(reg().registered);
  // The same final response again changes nothing.
  log_clear();
  ASSERT_TRUE(respond(200, "OK", ";expires=60"));
  EXPECT_TRUE(logged("Double Response for REGISTER ignored"));
  EXPECT_EQ(reg().expires, 3600);
  EXPECT_EQ(gui_calls("If_Registration").size(), 1u);
}

TEST_F(RegResponseTest, IntervalTooBrief) {
  start();
  ASSERT_TRUE(respond(423, "Interval Too Brief", nullptr, "Min-Expires: 1800\r\n"));
  EXPECT_EQ(header(last_register(), "Expires"), "1800");
  EXPECT_EQ(registers().size(), 2u);
  ASSERT_TRUE(respond(423, "Interval Too Brief", nullptr, "Min-Expires: 1800\r\n"));
  EXPECT_EQ(registers().size(), 2u);
  EXPECT_EQ(S(reg().status_text), "Interval Too Brief");
  EXPECT_EQ(ms(reg().nr_timer), 10000);
}

TEST_F(RegResponseTest, RedirectionToAnotherRegistrar) {
  start();
  ASSERT_TRUE(respond(302, "Moved Temporarily", nullptr,
                      "Contact: <sip:127.0.0.2:5072>;expires=600\r\n"));
  ASSERT_EQ(registers().size(), 2u);
  EXPECT_TRUE(has(last_register(), "REGISTER sip:127.0.0.2:5072 SIP/2.0"));
  EXPECT_EQ(sent.back().transport, "udp");
  EXPECT_EQ(sent.back().host, "127.0.0.2");
  EXPECT_EQ(sent.back().port, 5072);
  EXPECT_EQ(ms(reg().redirect_proxy_timer), 600000);
  // The same target again is a loop.
  ASSERT_TRUE(respond(302, "Moved Temporarily", nullptr, "Contact: <sip:127.0.0.2:5072>\r\n"));
  EXPECT_EQ(registers().size(), 2u);
  EXPECT_EQ(S(reg().status_text), "redirection loop");
  run_until(600000);
  EXPECT_TRUE(reg().redirect_proxy.empty());
}

TEST_F(RegResponseTest, RedirectionChainsEnd) {
  start();
  // A ring of registrars that send each other on is caught, and so is a
  // chain that never ends.
  const char* ring[] = {"127.0.0.2:5072", "127.0.0.3:5073", "127.0.0.2:5072"};
  for (const char* target : ring)
    ASSERT_TRUE(respond(302, "Moved", nullptr, std::string("Contact: <sip:") + target + ">\r\n"));
  EXPECT_EQ(registers().size(), 3u);
  EXPECT_EQ(S(reg().status_text), "redirection loop");

  reg().redirect_proxy = str();
  reg().redirects.clear();
  sent.clear();
  stack->send_register(0, str("3600"));
  for (int i = 0; i < 10; ++i)
    respond(302, "Moved", nullptr, "Contact: <sip:127.0.1." + std::to_string(i + 1) + ":5080>\r\n");
  EXPECT_EQ(registers().size(), 1u + sip::kMaxRegistrarRedirects);

  start();
  ASSERT_TRUE(respond(302, "Moved", nullptr, "Contact: <sip:alice@;expires=30>\r\n"));
  EXPECT_EQ(S(reg().status_text), "redirection target missing");
}

TEST_F(RegResponseTest, TimeoutKeepsRegistrationState) {
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  reg().redirect_proxy = str("sip:127.0.0.9");
  stack->send_register(0, str("3600"));
  gui_events.calls.clear();
  ASSERT_TRUE(respond(408, "Request Timeout", nullptr));
  EXPECT_EQ(S(reg().status_text), "Request Timeout");
  EXPECT_TRUE(reg().redirect_proxy.empty());
  EXPECT_EQ(reg().flow_port, 0);
  EXPECT_TRUE(reg().registered);
  run_until(20000);
  EXPECT_TRUE(gui_calls("If_Registration").empty());
}

TEST_F(RegResponseTest, FailoverAnswerRegistersAgainAtOnce) {
  store->set_value(sid::sip_failover_response, str("503 Service Unavailable"));
  start();
  ASSERT_TRUE(respond(503, "Service Unavailable", nullptr, "Retry-After: 120\r\n"));
  // A new REGISTER at once, and the answering address is avoided.
  EXPECT_EQ(reg().cseq, 2);
  EXPECT_TRUE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5070));
  EXPECT_FALSE(reg().registered);
  // Another reason phrase is an ordinary refusal.
  sip_message busy = answer(last_register(), 503, "Busy", nullptr);
  busy.cseq_number = str(reg().cseq, 0);
  ASSERT_TRUE(stack->process_register_response(busy, str("udp"), str("127.0.0.1"), 5070));
  EXPECT_EQ(reg().cseq, 2);
  EXPECT_EQ(S(reg().status_text), "Busy");
}

TEST_F(RegResponseTest, RetryBackoff) {
  struct backoff_case {
    const char* setting;
    std::vector<std::pair<int, int>> ranges;  // ms, one per failure
  };
  const backoff_case cases[] = {
      {"300", {{270000, 330000}, {270000, 330000}}},
      {"0,30", {{0, 30000}}},
      {"60,120:600", {{60000, 120000}, {120000, 240000}, {240000, 480000}, {480000, 600000}, {600000, 600000}}},
  };
  for (const backoff_case& c : cases) {
    SCOPED_TRACE(c.setting);
    store->set_value(sid::retry_after_failed_register, str(c.setting));
    reg().backoff_ms = -1;
    reg().registered = 0;
    int previous = -1;
    for (const auto& [low, high] : c.ranges) {
      stack->RandomReregister(0);
      const int64_t d = ms(reg().reregister_timer);
      EXPECT_GE(d, low);
      EXPECT_LE(d, high);
      if (previous > 0 && c.ranges.size() > 2 && d < 600000) {
        EXPECT_EQ(d, 2 * previous);
      }
      previous = static_cast<int>(d);
    }
  }
  store->set_value(sid::retry_after_failed_register, str("60,120"));
  stack->RandomReregister(0);
  EXPECT_EQ(reg().backoff_max_ms, 3600000);
  for (const char* off : {"0", "-1"}) {
    reg().reregister_timer.stop();
    store->set_value(sid::retry_after_failed_register, str(off));
    log_clear();
    stack->RandomReregister(0);
    EXPECT_FALSE(reg().reregister_timer.armed()) << off;
    EXPECT_TRUE(logged("won't reregister on failure")) << off;
  }
}

TEST_F(RegResponseTest, RefreshAtHalfTheExpiry) {
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=20"));
  ASSERT_EQ(reg().expires, 20);
  run_until(9999);
  EXPECT_EQ(registers().size(), 1u);
  run_until(10000);
  EXPECT_EQ(registers().size(), 2u);
  EXPECT_EQ(header(last_register(), "CSeq"), "2 REGISTER");
}

TEST_F(RegResponseTest, ChallengeAnsweredOncePerRealm) {
  start();
  const std::string challenge =
      "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"0123456789abcdef0123456789abcdef\", qop=\"auth\"\r\n";
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr, challenge));
  ASSERT_EQ(registers().size(), 2u);
  const std::string second = last_register();
  EXPECT_EQ(header(second, "CSeq"), "2 REGISTER");
  const std::string auth = header(second, "Authorization");
  EXPECT_TRUE(has(auth, "Digest username=\"alice\",realm=\"127.0.0.1\",nonce=\"0123456789abcdef0123456789abcdef\""));
  EXPECT_TRUE(has(auth, "\",qop=auth,nc=00000001,cnonce=\""));
  EXPECT_TRUE(has(auth, "\",algorithm=MD5")) << auth;
  EXPECT_EQ(ms(reg().reregister_timer) > 0, true);

  // The same realm again, not stale: given up, the identity is refused.
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr, challenge));
  EXPECT_EQ(registers().size(), 2u);
  EXPECT_EQ(S(reg().status_text), "Unauthorized");
  EXPECT_EQ(ms(reg().nr_timer), 10000);

  // Marked stale it is answered again.
  stack->send_register(0, str("3600"));
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr, challenge));
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr,
                      "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"ffff\", stale=true\r\n"));
  EXPECT_EQ(registers().size(), 5u);
  EXPECT_FALSE(has(header(last_register(), "Authorization"), "qop="));
}

// A nonce with an escaped quote was answered with the quote unescaped,
// which ended the quoted string early.
TEST_F(RegResponseTest, ChallengeValuesAreQuotedAgain) {
  start();
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr,
                      "WWW-Authenticate: Digest realm=\"my \\\"pbx\\\"\", nonce=\"ab\\\"cd\\\\\", opaque=\"o\\\"\"\r\n"));
  const std::string quoted = header(last_register(), "Authorization");
  EXPECT_TRUE(has(quoted, "realm=\"my \\\"pbx\\\"\",nonce=\"ab\\\"cd\\\\\",")) << quoted;
  EXPECT_TRUE(has(quoted, ",opaque=\"o\\\"\",")) << quoted;
  const sip_message parsed(str(("REGISTER sip:h SIP/2.0\r\nAuthorization: " + quoted + "\r\n\r\n").c_str()));
  str params = parsed.get_header(str("Authorization"), str()).substr(7);
  EXPECT_EQ(S(get_digest_param(params, str("nonce"))), "ab\"cd\\");
  EXPECT_EQ(S(get_digest_param(params, str("response"))).size(), 32u);
}

// A registrar that answered every REGISTER with 401 stale=true got
// REGISTERs without end (27,209 in 120 s, the phone growing to 141 MB).
TEST_F(RegResponseTest, StaleChallengesAreAnsweredOncePerNonceAndBounded) {
  start();
  auto stale = [](const std::string& nonce) {
    return "WWW-Authenticate: Digest realm=\"pbx\", nonce=\"" + nonce + "\", stale=true\r\n";
  };
  // The same nonce called stale again is no reason to send again.
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr, stale("n1")));
  EXPECT_EQ(registers().size(), 2u);
  ASSERT_TRUE(respond(401, "Unauthorized", nullptr, stale("n1")));
  EXPECT_EQ(registers().size(), 2u);
  EXPECT_FALSE(reg().registered);
  // Ever new nonces: the first challenge and three stale ones are answered,
  // then the failure path takes over until the next attempt.
  stack->send_register(0, str("3600"));
  const size_t before = registers().size();
  for (int i = 0; i < 10; ++i) respond(401, "Unauthorized", nullptr, stale("fresh" + std::to_string(i)));
  EXPECT_EQ(registers().size() - before, 4u);
  EXPECT_TRUE(reg().reregister_timer.armed() || reg().nr_timer.armed());
}

TEST_F(RegResponseTest, ChallengeCases) {
  start();
  const sip_message sent_request(str(last_register().c_str()));
  sip_message with_identity = sent_request;
  with_identity.identity = 0;
  struct challenge_case {
    const char* headers;
    int result;
  };
  const challenge_case cases[] = {
      {"", 6},
      {"WWW-Authenticate: NTLM realm=\"127.0.0.1\"\r\n", 7},
      {"WWW-Authenticate: Digest realm=\"pbx\", nonce=\"1\"\r\n", 0},
      {"WWW-Authenticate: TLS-DSK realm=\"x\"\r\nWWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"1\"\r\n", 0},
  };
  for (const challenge_case& c : cases) {
    int counter = reg().cseq;
    sip_message r = answer(last_register(), 401, "Unauthorized", nullptr, c.headers);
    EXPECT_EQ(stack->process_challenge(r, with_identity, counter), c.result) << c.headers;
  }
  // An answer older than the request is stale.
  sip_message old = answer(last_register(), 401, "Unauthorized", nullptr, cases[3].headers);
  old.cseq_number = str("0");
  int counter = reg().cseq;
  EXPECT_EQ(stack->process_challenge(old, with_identity, counter), 1);
}

}  // namespace
