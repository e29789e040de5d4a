// Advice of charge, the feature-event package and INFO bodies in a call.

#include <gtest/gtest.h>

#include "core/sip_text.h"
#include "crypto/digest.h"
#include "sip/event_packages.h"
#include "subscription_fixture.h"

namespace {

// Checks the decimal multiplication behind call charges, then plays server and caller towards the
// stack with SUBSCRIBE answers, NOTIFYs and INFO requests. Most INFO tests start with
// answered_call, which sets up the dialog call-1 that in_call then writes its requests for.
// Feature-event tests first open a subscription, and later requests to the server travel as
// further SUBSCRIBEs on the same Call-ID. Outcomes are read from the packets sent, the recorded
// GUI calls and the values left in the store.
TEST(AocMultiply, FixedPointProducts) {
  struct row {
    const char* amount;
    const char* multiplier;
    const char* product;
  };
  // Products keep the decimal sign of the multiplier and lose trailing zeros: 250 x 0.01 is 2.5,
  // not 2.50, and 20 x 0,05 is plain 1. The multiplier counts to three decimals only, so 7 x
  // 0.0015 is worked out as 7 x 0.001 = 0.007 and not 0.0105. An amount that is no number gives 0.
  const row rows[] = {
      {"123", "0.01", "1.23"}, {"5", "0.01", "0.05"},   {"7", "2", "14"},          {"3", "1,5", "4,5"},
      {"10", "0.1", "1"},      {"250", "0.01", "2.5"},  {"12", "0.06", "0.72"},    {"20", "0,05", "1"},
      {"0", "0.5", "0"},       {"", "2", ""},           {"9", "", "9"},            {" +4", ".25", "1"},
      {"x", "3", "0"},         {"7", "0.0015", "0.007"},
      // Beyond 32 bits, within 64.
      {"5000000000", "0.5", "2500000000"}, {"4294967296", "2", "8589934592"},
  };
  for (const row& r : rows)
    EXPECT_EQ(S(aoc_multiply(str(r.amount), str(r.multiplier))), r.product) << r.amount << " x " << r.multiplier;
}

class EventPackages : public SubscriptionTest {
 protected:
  // An incoming call answered and acknowledged; the requests of the caller
  // in its dialog come from `in_call`.
  connection& answered_call() {
    receive(peer_request("INVITE", "", offer(), "call-1"));
    connection& leg = *stack->connections.find_by_sip_call_id(str("call-1"));
    // Takes the place of the media ports becoming ready. With the wait still on, answer_call would
    // hold the 200 back, as the test of the call hung up early shows.
    leg.rtp_wait = 0;
    if (with_status(180).empty()) leg.set_call_id(leg.call_id, true);
    stack->answer_call(leg.call_id);
    // The ACK of a 200 repeats the CSeq number of its INVITE, so later requests in the dialog
    // start at 2.
    receive(in_call("ACK", 1, ""));
    sent.clear();
    gui_events.calls.clear();
    return leg;
  }
  std::string in_call(const std::string& method, int cseq, const std::string& type, const std::string& body = "",
                      const std::string& branch = "") {
    std::string t = method + " sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    // The branch is made of method, CSeq and suffix, and a repeated branch would count as a
    // retransmission. INFO 40 sent again with the suffix -again is therefore a new transaction
    // with an old CSeq.
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-" + method + std::to_string(cseq) + branch + "\r\n";
    t += "From: \"Alice\" <sip:alice@127.0.0.1:5062>;tag=peer-tag\r\n";
    // The phone chose this tag itself, so it has to be read from the leg. A request can be written
    // only while that one leg exists.
    t += "To: <sip:100@127.0.0.1>;tag=" + S(only_leg().local_party.tag) + "\r\n";
    t += "Call-ID: call-1\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Contact: <sip:alice@127.0.0.1:5062>\r\nMax-Forwards: 70\r\n";
    if (!type.empty()) t += "Content-Type: " + type + "\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  void feature_events_on() {
    // The setting counts lines from 1 and the stack counts identities from 0: index 1 here and
    // identity 0 below are the same line.
    store->set_array_value(aid::dfks, 1, str("on"));
    stack->subscribe_as_feature_event(0, stack->get_identity_uri(0, false), true);
  }
};

TEST_F(EventPackages, AdviceOfChargeReachesTheRegisteredHandler) {
  std::vector<std::string> reports;
  stack->register_callback(ComposedId(str("Sip"), str("aoc"), str()), [&reports](var_set& v) {
    reports.push_back(S(*v.texts.find(str("GuiId"))) + " " + S(*v.texts.find(str("currency"))) + " " +
                      S(*v.texts.find(str("charge"))));
  });
  connection& leg = stack->connections.add_new();
  leg.call_id = str("7");
  struct row {
    const char* header;
    const char* report;  // empty: none
  };
  // In the first row 250 x 0.01 gives 2.5. The pulse row has no price of its own: 12 units at the
  // 0.06 set below make 0.72, and with no currency named the report shows a dollar sign. A tariff
  // is not a charge and reports nothing.
  const row rows[] = {
      {"charging-info=currency;amount=250;multiplier=0.01;currency=EUR", "7 EUR 2.5"},
      {"charging-info=currency;amount=250;multiplier=0.01;currency=EUR;remaining=1000", "7 EUR 2.5"},
      {"charging-info=pulse;recorded-units=12", "7 $ 0.72"},
      {"charging-info=tariff;amount=3", ""},
  };
  store->set_value(sid::aoc_cost_pulse, str("0.06"));
  for (const row& r : rows) {
    reports.clear();
    stack->process_aoc(leg, str(r.header));
    EXPECT_EQ(reports.empty() ? std::string() : reports.back(), r.report) << r.header;
  }
  // Now the remaining credit is reported instead of the cost: 1000 x 0.01 = 10.
  store->set_value(sid::aoc_amount_display, str("balance"));
  stack->process_aoc(leg, str(rows[1].header));
  EXPECT_EQ(reports.back(), "7 EUR 10");

  // The document form, whatever the header says.
  leg.message.content_type = str("application/vnd.etsi.aoc+xml");
  leg.message.body = str(
      "<aoc><aoc-d><recorded-charges><recorded-currency-units><currency-id>EUR</currency-id>"
      "<currency-amount>1.50</currency-amount></recorded-currency-units></recorded-charges></aoc-d></aoc>");
  stack->process_aoc(leg, str("charging-info=pulse;recorded-units=1"));
  // The header alone would have given one unit at 0.06. The amount of the document is passed on as
  // written, so its trailing zero stays.
  EXPECT_EQ(reports.back(), "7 EUR 1.50");
  leg.message.body = str(
      "<aoc><aoc-s><charged-items><basic><price-time><currency-id>CHF</currency-id><currency-amount>9</currency-amount>"
      "</price-time></basic></charged-items></aoc-s></aoc>");
  stack->process_aoc(leg, str());
  EXPECT_EQ(reports.back(), "7 CHF 9");
  leg.message.body = str("<aoc/>");
  stack->process_aoc(leg, str());
  // A document without charges still produces a report; the two blanks are the separators around a
  // missing currency and charge.
  EXPECT_EQ(reports.back(), "7  ");
}

TEST_F(EventPackages, FeatureEventRequestsGoOnTheSubscription) {
  stack->set_do_not_disturb_csta(true, 0);  // dfks off: nothing
  EXPECT_TRUE(subscribes().empty());
  feature_events_on();
  ASSERT_EQ(subscribes().size(), 1u);
  sip_message first = last_subscribe();
  EXPECT_EQ(S(first.get_header(str("Event"), str())), "as-feature-event");
  EXPECT_EQ(S(first.content_type), "application/x-as-feature-event+xml");
  EXPECT_TRUE(first.body.empty());
  EXPECT_EQ(S(first.request_uri), "sip:100@127.0.0.1");

  // Only a 200 takes the requests; a 202 leaves them unconfirmed.
  for (const auto& [code, refused] : {std::pair{202, "1"}, std::pair{403, "1"}, std::pair{200, "0"}}) {
    answer(last_subscribe(), code, "X", "Expires: 3600\r\nContact: <sip:100@127.0.0.1:5062>\r\n");
    // The GUI report ends with 1 for a refusal and 0 for success. The 200 comes last in the list
    // so that the requests below find an accepted subscription.
    EXPECT_TRUE(gui_events.calls.back().ends_with(str(refused))) << code;
  }
  stack->set_do_not_disturb_csta(true, 0);
  sip_message dnd = last_subscribe();
  EXPECT_EQ(S(dnd.call_id), S(first.call_id));
  EXPECT_TRUE(S(dnd.body).find("<SetDoNotDisturb xmlns=\"http://www.ecma-international.org/standards/ecma-323/csta/ed3\">"
                               "<doNotDisturbOn>true</doNotDisturbOn></SetDoNotDisturb>") != std::string::npos);

  stack->set_forwarding_csta(str("forwardNoAns"), str("555"), true, str());
  EXPECT_TRUE(S(last_subscribe().body).find("<ringCount>5</ringCount>") != std::string::npos);
  // Only forwarding on no answer has a ring count. For forwardBusy the 20 is ignored and the
  // element is left out altogether.
  stack->set_forwarding_csta(str("forwardBusy"), str("555"), false, str("20"));
  EXPECT_TRUE(S(last_subscribe().body).find("<device></device><forwardingType>forwardBusy</forwardingType>"
                                            "<activateForward>false</activateForward><forwardDN>555</forwardDN>"
                                            "</SetForwarding>") != std::string::npos);
  // A tone scheme the tone table does not know gives no ring count.
  stack->set_forwarding_csta(str("forwardNoAns"), str("555"), true, str("20"));
  EXPECT_TRUE(S(last_subscribe().body).find("<ringCount></ringCount>") != std::string::npos);

  // The refresh at expiry carries no request.
  stack->on_subscription_timer(stack.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(
                                                stack->subscriptions.front().id)));
  EXPECT_TRUE(last_subscribe().body.empty());
}

TEST_F(EventPackages, AgentAndForwardingRequestsTakeAnyIdentitysSubscription) {
  // Line 1 is active and has no feature events; line 2 has them.
  store->set_value(sid::active_line, str("1"));
  store->set_array_value(aid::dfks, 2, str("on"));
  stack->subscribe_as_feature_event(1, stack->get_identity_uri(1, false), true);
  ASSERT_EQ(subscribes().size(), 1u);
  const sip_message line2 = last_subscribe();
  answer(line2, 200, "OK", "Expires: 3600\r\nContact: <sip:101@127.0.0.1:5062>\r\n");
  stack->set_forwarding_csta(str("forwardImmediate"), str("555"), true, str());
  ASSERT_EQ(subscribes().size(), 2u);
  EXPECT_EQ(S(last_subscribe().call_id), S(line2.call_id));
  EXPECT_NE(S(last_subscribe().body).find("<forwardingType>forwardImmediate</forwardingType>"), std::string::npos);
  stack->set_agent_state_csta(str("loggedOn"));
  ASSERT_EQ(subscribes().size(), 3u);
  EXPECT_EQ(S(last_subscribe().call_id), S(line2.call_id));
  EXPECT_NE(S(last_subscribe().body).find("<requestedAgentState>loggedOn</requestedAgentState>"), std::string::npos);
}

TEST_F(EventPackages, ServerEventsAreWrittenWithoutBeingSentBack) {
  feature_events_on();
  const str call_id = stack->subscriptions.front().call_id;
  // Three parts under the boundary b1. No delimiter follows the third one, so it counts as
  // incomplete and its number 888 must not reach the store.
  const std::string body =
      "--b1\r\nContent-Type: application/x-as-feature-event+xml\r\n\r\n<DoNotDisturbEvent><doNotDisturbOn>TRUE"
      "</doNotDisturbOn></DoNotDisturbEvent>\r\n--b1\r\n\r\n<ForwardingEvent><forwardingType>forwardNoAns"
      "</forwardingType><forwardStatus>true</forwardStatus><forwardTo>777</forwardTo><ringCount>3</ringCount>"
      "</ForwardingEvent>\r\n--b1\r\n<ForwardingEvent><forwardingType>forwardBusy</forwardingType><forwardStatus>true"
      "</forwardStatus><forwardTo>888</forwardTo></ForwardingEvent>";
  // The GUI's answer when asked for the redirect time. It lies above the upper limit, so 15 is
  // what gets stored.
  gui_events.lookups.redirect_timeout_seconds = 20;
  // Changes made on the phone go out as SUBSCRIBEs. The same changes coming from the server must
  // not, or each side would keep echoing the other.
  const size_t before = subscribes().size();
  receive(request("NOTIFY", S(call_id), "Event: as-feature-event\r\nSubscription-State: active\r\n",
                  "multipart/mixed; boundary=\"b1\"", body));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(store->get_array_value(aid::dnd_mode, 1)), "on");
  EXPECT_EQ(S(store->get_value(sid::redirect_on_timeout)), "on");
  EXPECT_EQ(S(store->get_value(sid::redirect_time_number)), "777");
  EXPECT_EQ(S(store->get_value(sid::ring_count)), "3");
  EXPECT_EQ(S(store->get_value(sid::redirect_time)), "15");  // 20 s is outside 10..15
  EXPECT_TRUE(store->get_value(sid::redirect_busy_number).empty());  // after the last delimiter
  EXPECT_EQ(subscribes().size(), before);
  EXPECT_FALSE(stack->applying_server_state);
  // One notification for the whole NOTIFY, although it changed several values.
  EXPECT_EQ(gui_calls("if_fkey_notify"), 1);

  // With no_dnd only agent events count; the same body again in other
  // letter case is not handed to the keys again.
  store->set_value(sid::no_dnd, str("on"));
  // Put back to off so that an event wrongly applied would show up as on.
  store->set_array_value(aid::dnd_mode, 1, str("off"));
  const std::string dnd = "<DoNotDisturbEvent><doNotDisturbOn>true</doNotDisturbOn></DoNotDisturbEvent>";
  std::string upper = dnd;
  // toupper is defined only for unsigned char values and EOF, so a plain char that may be negative
  // has to be cast first.
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  for (const std::string& b : {dnd, upper})
    receive(request("NOTIFY", S(call_id), "Event: as-feature-event\r\nSubscription-State: active\r\n",
                    "application/x-as-feature-event+xml", b));
  EXPECT_EQ(S(store->get_array_value(aid::dnd_mode, 1)), "off");
  // One from the multipart body and one from the first of these two; the upper-case copy adds
  // none.
  EXPECT_EQ(gui_calls("if_fkey_notify"), 2);
}

TEST_F(EventPackages, InfoBodiesInACall) {
  answered_call();
  struct row {
    const char* type;
    const char* body;
    const char* status;
  };
  const row rows[] = {
      {"application/dtmf-relay", "Signal=1\r\nDuration=100\r\n", "SIP/2.0 200 Ok"},
      {"application/broadsoft", "play tone CallWaiting\r\n", "SIP/2.0 488 Not Acceptable Here"},
      {"application/x-unknown", "x", "SIP/2.0 501 Not Implemented"},
      {"", "", "SIP/2.0 200 Ok"},
      {"message/sipfrag", "From: <sip:carol@127.0.0.1>\r\n", "SIP/2.0 200 Ok"},
  };
  int cseq = 2;
  for (const row& r : rows) {
    receive(in_call("INFO", cseq++, r.type, r.body));
    EXPECT_EQ(last_status(), r.status) << r.type;
  }
  EXPECT_EQ(gui_calls("if_sipfrag_to"), 0);

  // The same content type that was refused with 488 above is accepted once hook flash is enabled
  // for the line.
  store->set_array_value(aid::user_enable_hookflash, 1, str("on"));
  receive(in_call("INFO", cseq++, "application/broadsoft",
                  "play tone CallWaitingTone1\r\nCalling-Name: Alice\r\nCalling-Number: 123\r\n"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(gui_events.calls.back()), "if_call_waiting_info call-1 CallWaitingTone1 [ Alice 123]");
  receive(in_call("INFO", cseq++, "application/broadsoft", "play melody x\r\n"));
  EXPECT_EQ(last_status(), "SIP/2.0 400 Bad Request");
  receive(in_call("INFO", cseq++, "application/broadsoft;version=1", "stop\r\n"));
  EXPECT_EQ(last_status(), "SIP/2.0 501 Not Implemented");

  // A CSTA request runs once per CSeq; the same CSeq again (in a new
  // transaction) gets the stored answer.
  receive(in_call("INFO", 40, "application/csta+xml", "<MakeCall/>"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(only_leg().csta_cseq, 40);
  // Planted by hand, so that the body of the next answer proves it came from the store and not
  // from a second run.
  only_leg().csta_response = str("<MakeCallResponse/>");
  receive(in_call("INFO", 40, "application/csta+xml", "<MakeCall/>", "-again"));
  EXPECT_EQ(S(sent.back().parsed().body), "<MakeCallResponse/>");
}

// A uaCSTA request controls the phone: only the identity's servers may
// send one unchallenged; anyone else answers a Digest challenge first.
TEST_F(EventPackages, CstaRequestsFromOtherHostsAreChallenged) {
  store->set_value(sid::filter_registrar, str("off"));  // other hosts reach the phone at all
  answered_call();
  receive_from(in_call("INFO", 2, "application/csta+xml", "<MakeCall/>"), "10.0.0.9");
  EXPECT_EQ(last_status(), "SIP/2.0 403 Forbidden");  // no password to challenge with
  // Still 0: the refused request was not run, and its CSeq was not recorded either.
  EXPECT_EQ(only_leg().csta_cseq, 0);

  store->set_array_value(aid::user_pass, 1, str("secret"));
  receive_from(in_call("INFO", 3, "application/csta+xml", "<MakeCall/>"), "10.0.0.9");
  ASSERT_EQ(last_status(), "SIP/2.0 401 Unauthorized");
  // Field 1 up to the end drops the scheme word Digest and leaves the parameter list.
  const str challenge =
      sent.back().parsed().get_header(str("WWW-Authenticate"), str()).trim().field_by_set(1, str(" \t"), true);
  const str nonce = get_digest_param(challenge, str("nonce"));
  const str realm = get_digest_param(challenge, str("realm"));
  const str uri("sip:100@127.0.0.1:5060");
  // Method and URI are part of the hash, so they must equal those of the INFO below and the uri
  // written into its Authorization header.
  const str response =
      md5_digest_response(nonce, str("100"), realm, str("secret"), str("INFO"), uri, str(), str(), str());
  std::string answered = in_call("INFO", 4, "application/csta+xml", "<MakeCall/>");
  const std::string authorization = "Authorization: Digest username=\"100\", realm=\"" + S(realm) +
                                    "\", nonce=\"" + S(nonce) + "\", uri=\"" + S(uri) + "\", response=\"" +
                                    S(response) + "\"\r\n";
  // Placed before Max-Forwards, the header lands among the others and leaves the body and its
  // Content-Length untouched.
  answered.insert(answered.find("Max-Forwards"), authorization);
  receive_from(answered, "10.0.0.9");
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(only_leg().csta_cseq, 4);

  // The registrar's address needs no challenge.
  receive(in_call("INFO", 5, "application/csta+xml", "<MakeCall/>"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(only_leg().csta_cseq, 5);
}

// Regression: a call answered (CSTA AnswerCall) and cleared again before
// lid allocated its media ports got its 200 after the leg had ended, and
// no BYE ever followed.
TEST_F(EventPackages, CallHungUpWhileItsAnswerWaitsForMediaIsRefused) {
  receive(peer_request("INVITE", "", offer(), "call-1"));
  connection& leg = *stack->connections.find_by_sip_call_id(str("call-1"));
  const str call_id = leg.call_id;
  stack->answer_call(call_id);
  // No rtp_wait is cleared here, so the 200 is only noted as owed and would leave when the ports
  // arrive.
  ASSERT_EQ(leg.rtp_wait_200, 1);
  EXPECT_TRUE(with_status(200).empty());
  // What the GUI's channel does when it is cleared.
  stack->hangup_call(call_id);
  stack->end_dialog_of_call(call_id);
  ports_allocated(leg);
  EXPECT_TRUE(with_status(200).empty());
  // The ports arrive after the hang-up. The INVITE still needs a final response, and a 487 closes
  // it without setting up a dialog that somebody would have to end.
  EXPECT_EQ(last_status(), "SIP/2.0 487 Request Terminated");
}

TEST_F(EventPackages, CstaEventsLeaveFromATimer) {
  connection& leg = answered_call();
  stack->SendCstaSipInfo(str(leg.id, 0), str("<Event1/>"));
  stack->SendCstaSipInfo(str(leg.id, 0), str("<Event2/>"));
  stack->SendCstaSipInfo(str("99999"), str("<Lost/>"));
  EXPECT_TRUE(requests("INFO").empty());
  // Runs the timers that are already due without moving the time. The events leave in the order
  // they were given, and the unknown connection costs only a log line.
  advance(0);
  ASSERT_EQ(requests("INFO").size(), 2u);
  EXPECT_EQ(S(requests("INFO")[0].parsed().body), "<Event1/>");
  EXPECT_EQ(S(requests("INFO")[1].parsed().content_type), "application/csta+xml");
  EXPECT_TRUE(logged("Was not able to send uaCSTA event, cause connection 99999 not found."));
}

}  // namespace
