// NOTIFY, MESSAGE and INFO requests outside a call: the answers by event
// package and content type, the checks on requests that change the phone,
// and what the subscriptions make of terminated states.

#include <gtest/gtest.h>

#include <vector>

#include "subscription_fixture.h"

namespace {

// The fixture adds a reboot counter and a ready-made dialog subscription to the subscription
// tests. The tests feed requests into the stack, then read the answer from the sent messages and
// the effect from the counted GUI calls, the store or the subscription list.
class Notify : public SubscriptionTest {
 protected:
  void SetUp() override {
    SubscriptionTest::SetUp();
    // The counter is static and outlives a single test, so it has to go back to 0 here or counts
    // would leak from one test into the next.
    reboots = 0;
    stack->reboot_hook = &count_reboot;
  }
  // Static because the hook is a plain function pointer, which can't carry a fixture object along.
  static int reboots;
  static void count_reboot(int, bool) { ++reboots; }

  // A dialog subscription of identity 0 answered 200, and its Call-ID.
  std::string dialog_subscription() {
    stack->subscribe_dialog_state(str("3"), str("<sip:201@127.0.0.1:5062>"), str(), 0, true);
    sip_message s = last_subscribe();
    // The SUBSCRIBE is answered with 200 so that the tests start from an accepted subscription;
    // its Call-ID is then what makes a NOTIFY belong to it.
    answer(s, 200, "OK", "Expires: 3600\r\nContact: <sip:201@127.0.0.1:5062>\r\n");
    return S(s.call_id);
  }
};
int Notify::reboots = 0;

TEST_F(Notify, AnswersByPackageAndType) {
  const std::string known = dialog_subscription();
  struct row {
    const char* method;
    std::string call_id;
    const char* headers;
    const char* type;
    const char* uri;
    const char* status;
  };
  const char* own = "sip:100@127.0.0.1:5060";
  const char* nobody = "sip:999@127.0.0.1:5060";
  // The status lines are compared in full, so "200 Ok" and "200 OK" are different results. Event
  // foo shows the order of choice: pending without a subscription gives 489, active without one
  // gives 481, and active under the known Call-ID gives 200 OK.
  const row rows[] = {
      {"NOTIFY", "n1", "Event: message-summary\r\nSubscription-State: active\r\n", "application/simple-message-summary",
       own, "SIP/2.0 200 Ok"},
      {"NOTIFY", "n2", "Event: dialog\r\nSubscription-State: active\r\n", "application/dialog-info+xml", own,
       "SIP/2.0 481 Subscription Does Not Exist"},
      {"NOTIFY", "n3", "Event: foo\r\nSubscription-State: pending\r\n", "", own, "SIP/2.0 489 Bad Event"},
      {"NOTIFY", known, "Event: foo\r\nSubscription-State: active\r\n", "", own, "SIP/2.0 200 OK"},
      {"NOTIFY", "n4", "Event: foo\r\nSubscription-State: active\r\n", "", own, "SIP/2.0 481 Subscription Does Not Exist"},
      {"INFO", "n5", "", "text/plain", own, "SIP/2.0 404 Not Found"},
      {"INFO", "n6", "", "", own, "SIP/2.0 481 Call Leg/Transaction Does Not Exist"},
      {"MESSAGE", "n7", "", "application/im-iscomposing+xml", own, "SIP/2.0 415 Unsupported Media Type"},
      {"NOTIFY", "n8", "Event: as-feature-event\r\nSubscription-State: active\r\n",
       "application/x-as-feature-event+xml", own, "SIP/2.0 481 Subscription Does Not Exist"},
      {"NOTIFY", "n9", "Event: reboot\r\n", "", own, "SIP/2.0 401 Unauthorized"},
      {"NOTIFY", "n10", "Event: check-sync\r\n", "", own, "SIP/2.0 401 Unauthorized"},
      {"NOTIFY", "n11", "", "application/qeltxml", own, "SIP/2.0 401 Unauthorized"},
      {"NOTIFY", "n12", "", "application/xpidf+xml", own, "SIP/2.0 481 Call Leg/Transaction Does Not Exist"},
      {"NOTIFY", "n13", "Event: refer\r\n", "", own, "SIP/2.0 200 Ok"},
  };
  // Each row sends the body "x", so the answers depend on method, headers, content type and
  // Call-ID and not on a valid document.
  for (const row& r : rows) {
    receive(request(r.method, r.call_id, r.headers, r.type, "x", 1, r.uri));
    EXPECT_EQ(last_status(), r.status) << r.method << " " << r.headers << r.type;
  }
  // Requests answered with 401 must leave no trace: n9 and n10 neither reboot nor reload, n11
  // starts no XML notification. The single summary call comes from n1.
  EXPECT_EQ(reboots, 0);
  EXPECT_EQ(gui_calls("if_message_summary"), 1);
  EXPECT_EQ(gui_calls("if_check_sync"), 0);
  EXPECT_EQ(gui_calls("if_xml_notify"), 0);
  // No identity: 404 for the bodies that need one.
  receive(request("NOTIFY", "n20", "Event: message-summary\r\n", "application/simple-message-summary", "x", 1, nobody));
  // Apart from the missing Subscription-State, this is n1 sent to user 999, so 404 instead of 200
  // comes from the request URI.
  EXPECT_EQ(sent.back().status(), 404);
}

TEST_F(Notify, ChangesOfThePhoneNeedCredentials) {
  // Store arrays count identities from 1 while the stack counts from 0, so index 1 holds the
  // password of identity 0.
  store->set_array_value(aid::user_pass, 1, str("secret"));
  const std::string reboot = request("NOTIFY", "r1", "Event: reboot\r\n");
  receive(reboot);
  EXPECT_EQ(sent.back().status(), 401);
  // The same request goes out again with an answer to the challenge. Digest credentials cover the
  // method and the URI, so both have to agree with the request being repeated.
  receive(with_credentials(reboot, "100", "secret", "NOTIFY", "sip:100@127.0.0.1:5060"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  // Two requests but one reboot: the unauthenticated one was not counted.
  EXPECT_EQ(reboots, 1);

  // XML applications: from a trusted host, or with credentials.
  store->set_value(sid::mb_trusted_hosts, str("10.0.0.9 127.0.0.1"));
  receive(request("NOTIFY", "x1", "", "application/qeltxml", "<x/>"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(gui_calls("if_xml_notify"), 1);
  store->set_value(sid::xml_notify, str("off"));
  receive(request("NOTIFY", "x2", "", "application/qeltxml", "<x/>"));
  // The host list is still set at this point, so the switch wins over a listed host.
  EXPECT_EQ(last_status(), "SIP/2.0 603 Decline! XML notification events are disabled");

  // Settings pushed in a NOTIFY only when allowed, and then with credentials.
  auto settings_push = [](const char* call_id) {
    // The idx attribute of the document is the store's index: idx 1 ends up in user_realname 1,
    // which is read back below.
    return request("NOTIFY", call_id, "Event: qelt-settings\r\n", "application/xml",
                   "<settings><phone-settings><user_realname idx=\"1\" perm=\"\">Pushed</user_realname>"
                   "</phone-settings></settings>");
  };
  receive(settings_push("s1"));
  // A push that is not allowed still gets 200, so the status alone doesn't tell whether settings
  // were taken; the empty name in the store does.
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(store->get_array_value(aid::user_realname, 1)), "");
  store->set_value(sid::allow_sip_settings, str("on"));
  const std::string pushed = settings_push("s2");
  receive(pushed);
  // Allowing the push doesn't make it free: with the switch on, the request is now challenged,
  // where before it was accepted and ignored.
  EXPECT_EQ(sent.back().status(), 401);
  receive(with_credentials(pushed, "100", "secret", "NOTIFY", "sip:100@127.0.0.1:5060"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(store->get_array_value(aid::user_realname, 1)), "Pushed");
}

TEST_F(Notify, CheckSyncByItsRebootParameter) {
  // With the challenge off, the requests below take effect without credentials, and the reboot
  // parameter alone decides what happens.
  store->set_value(sid::challenge_checksync, str("off"));
  receive(request("NOTIFY", "c1", "Event: check-sync;reboot=false\r\n"));
  EXPECT_EQ(gui_calls("if_check_sync"), 1);
  EXPECT_EQ(reboots, 0);
  // A missing parameter counts as a wish to reboot; reboot=false has to be written out to get a
  // mere reload.
  receive(request("NOTIFY", "c2", "Event: check-sync\r\n"));
  EXPECT_EQ(reboots, 1);
  store->set_value(sid::tr69_use_acs, str("on"));
  receive(request("NOTIFY", "c3", "Event: check-sync;reboot=true\r\n"));
  // Still 1 from the request before: with tr69_use_acs on, even an explicit reboot=true does not
  // reboot, yet it is answered with 200.
  EXPECT_EQ(reboots, 1);
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
}

// A check-sync reloads the settings: without challenge_checksync for the
// identity's registrar or the server of one of our subscriptions, from
// anyone else (and with challenge_checksync from everyone) only with the
// identity's credentials.
TEST_F(Notify, CheckSyncOnlyFromTrustedPeers) {
  store->set_value(sid::filter_registrar, str("off"));
  store->set_array_value(aid::user_pass, 1, str("secret"));
  const std::string known = dialog_subscription();
  struct row {
    const char* challenge;
    std::string call_id;
    const char* source;
    int status;
    int reloads;
  };
  // Rows two and three come from the same address with the same setting and differ in their
  // Call-ID, so it is the Call-ID that lets the third pass. The last row repeats the first with
  // the challenge on, and the registrar's address no longer helps.
  const row rows[] = {
      {"off", "t1", "127.0.0.1", 200, 1},   // the registrar
      {"off", "t2", "127.0.0.5", 401, 0},   // a stranger
      {"off", known, "127.0.0.5", 200, 1},  // the server of our subscription
      {"on", "t3", "127.0.0.1", 401, 0},    // credentials only
  };
  for (const row& r : rows) {
    store->set_value(sid::challenge_checksync, str(r.challenge));
    // GUI calls add up over the rows, so each row is judged by the difference from this count.
    const int before = gui_calls("if_check_sync");
    // The packet is handed in directly because the source address differs from row to row.
    stack->on_packet(str(request("NOTIFY", r.call_id, "Event: check-sync;reboot=false\r\n").c_str()), str("udp"),
                     str(r.source), 5062);
    EXPECT_EQ(sent.back().status(), r.status) << r.call_id << " from " << r.source;
    EXPECT_EQ(gui_calls("if_check_sync") - before, r.reloads) << r.call_id << " from " << r.source;
  }
  EXPECT_EQ(reboots, 0);
  // The stranger that answers the challenge passes.
  store->set_value(sid::challenge_checksync, str("off"));
  const std::string sync = request("NOTIFY", "t4", "Event: check-sync;reboot=false\r\n");
  stack->on_packet(str(sync.c_str()), str("udp"), str("127.0.0.5"), 5062);
  // Without a 401 there would be no challenge for the credentials to answer, so the test stops
  // here if it is missing.
  ASSERT_EQ(sent.back().status(), 401);
  const std::string answered = with_credentials(sync, "100", "secret", "NOTIFY", "sip:100@127.0.0.1:5060");
  stack->on_packet(str(answered.c_str()), str("udp"), str("127.0.0.5"), 5062);
  EXPECT_EQ(sent.back().status(), 200);
  // Three reloads in all: rows t1 and the known Call-ID, then the stranger's authenticated
  // request.
  EXPECT_EQ(gui_calls("if_check_sync"), 3);
}

// Remote key records only from the identity's servers, inside one of our
// subscriptions, or with the identity's credentials.
TEST_F(Notify, ButtonBodiesOnlyFromTrustedPeers) {
  store->set_value(sid::filter_registrar, str("off"));
  store->set_array_value(aid::user_pass, 1, str("secret"));
  const std::string known = dialog_subscription();
  struct row {
    std::string call_id;
    const char* source;
    int status;
    int taken;
  };
  // The requests carry no Event header, so the content type application/x-buttons picks the
  // handling. As with check-sync, the stranger and the third row share an address and differ in
  // the Call-ID.
  const row rows[] = {
      {"b1", "127.0.0.1", 200, 1},   // the registrar
      {"b2", "127.0.0.5", 401, 0},   // a stranger
      {known, "127.0.0.5", 200, 1},  // the server of our subscription
  };
  for (const row& r : rows) {
    const int before = gui_calls("if_x_buttons");
    stack->on_packet(str(request("NOTIFY", r.call_id, "", "application/x-buttons", "k=1\r\nc=on\r\n").c_str()),
                     str("udp"), str(r.source), 5062);
    EXPECT_EQ(sent.back().status(), r.status) << r.call_id << " from " << r.source;
    EXPECT_EQ(gui_calls("if_x_buttons") - before, r.taken) << r.call_id << " from " << r.source;
  }
  const std::string buttons = request("NOTIFY", "b3", "", "application/x-buttons", "k=1\r\nc=on\r\n");
  stack->on_packet(str(buttons.c_str()), str("udp"), str("127.0.0.5"), 5062);
  ASSERT_EQ(sent.back().status(), 401);
  const std::string answered = with_credentials(buttons, "100", "secret", "NOTIFY", "sip:100@127.0.0.1:5060");
  stack->on_packet(str(answered.c_str()), str("udp"), str("127.0.0.5"), 5062);
  EXPECT_EQ(sent.back().status(), 200);
  // b1, the known Call-ID and the authenticated b3 make three; the two challenged requests added
  // nothing.
  EXPECT_EQ(gui_calls("if_x_buttons"), 3);
}

TEST_F(Notify, TerminatedDialogSubscriptionIsMadeAgain) {
  const std::string call_id = dialog_subscription();
  // One incoming dialog in state early, which the watcher reports as ringing. The same document is
  // used again below with a terminated subscription.
  const std::string doc =
      "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"0\" "
      "state=\"full\" entity=\"sip:201@127.0.0.1\"><dialog id=\"a\" direction=\"recipient\"><state>early</state>"
      "<remote><identity>sip:300@127.0.0.1</identity><target uri=\"sip:300@127.0.0.1\"/></remote></dialog>"
      "</dialog-info>";
  receive(request("NOTIFY", call_id, "Event: dialog\r\nSubscription-State: active\r\n",
                  "application/dialog-info+xml", doc, 1));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(gui_events.calls.back().contains(str("ringing")), true);
  // The body still says early, but the subscription state outranks it: the entity must be reported
  // idle, or its key would go on ringing with nobody left to update it.
  receive(request("NOTIFY", call_id, "Event: dialog\r\nSubscription-State: terminated;retry-after=30\r\n",
                  "application/dialog-info+xml", doc, 2));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  // The watched state reported idle, then a new dialog 30 s later.
  EXPECT_TRUE(gui_events.calls.back().contains(str(" idle ")));
  EXPECT_TRUE(stack->dialog_states.empty());
  const size_t before = subscribes().size();
  advance(29000);
  // At 29 s nothing may go out yet; the next 1000 ms complete the retry-after of 30 s, and exactly
  // one SUBSCRIBE follows.
  EXPECT_EQ(subscribes().size(), before);
  advance(1000);
  ASSERT_EQ(subscribes().size(), before + 1);
  // The old dialog is over, so the new subscription needs a Call-ID of its own.
  EXPECT_NE(S(last_subscribe().call_id), call_id);

  // Once the phone itself ended it, the final NOTIFY removes it.
  stack->subscriptions.clear();
  const std::string second = dialog_subscription();
  // The list was emptied before, so the first record is the one just made. After this step a
  // terminated NOTIFY leads to removal and not to another subscription.
  stack->resubscribe_or_remove(stack->subscriptions.begin());
  receive(request("NOTIFY", second, "Event: dialog\r\nSubscription-State: terminated\r\n",
                  "application/dialog-info+xml", doc, 1));
  EXPECT_TRUE(stack->subscriptions.empty());
}

TEST_F(Notify, SharedLineStatesAndEndedPackages) {
  gui_events.lookups.shared_line_uris = str("4");
  // One header carries two appearances, separated by a comma.
  receive(request("NOTIFY", "ci", "Event: call-info\r\nSubscription-State: active\r\n"
                  "Call-Info: <sip:127.0.0.1>;appearance-index=2;appearance-state=active, "
                  "<sip:127.0.0.1>;appearance-index=*;appearance-state=idle\r\n"));
  std::vector<std::string> states;
  for (const str& c : gui_events.calls)
    if (c.starts_with(str("if_shared_line_state"))) states.push_back(S(c));
  // The entry for * is reported first although the header names appearance 2 first. In header
  // order, the general idle would come after the active state of appearance 2 and could hide it.
  EXPECT_EQ(states, (std::vector<std::string>{"if_shared_line_state 4 * idle", "if_shared_line_state 4 2 active"}));

  // A terminated message summary is made again; a terminated package of
  // the catch-all step is removed only.
  stack->subscribe_message_summary(0, str("mwi0"), str("sip:vm@127.0.0.1:5062"));
  // Copied before the NOTIFY, since the record at the front is replaced by one with another
  // Call-ID.
  const str mwi_call_id = stack->subscriptions.front().call_id;
  receive(request("NOTIFY", S(mwi_call_id), "Event: message-summary\r\nSubscription-State: terminated\r\n",
                  "application/simple-message-summary", "Messages-Waiting: no\r\n"));
  ASSERT_EQ(stack->subscriptions.count(), 1);
  EXPECT_NE(S(stack->subscriptions.front().call_id), S(mwi_call_id));
  stack->subscriptions.clear();
  store->set_array_value(aid::dfks, 1, str("on"));
  stack->subscribe_as_feature_event(0, stack->get_identity_uri(0, false), true);
  receive(request("NOTIFY", S(stack->subscriptions.front().call_id),
                  "Event: as-feature-event\r\nSubscription-State: terminated\r\n"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 OK");
  // Contrast with the message summary above, where one record was left: here none is, so no new
  // subscription was made.
  EXPECT_TRUE(stack->subscriptions.empty());
}

TEST_F(Notify, FinalNotifyReachesItsSubscriptionAfterUnregistration) {
  // The Contact's line parameter names no identity any more; the Call-ID
  // still names our subscription.
  stack->subscribe_message_summary(0, str("mwi0"), str("sip:vm@127.0.0.1:5062"));
  const std::string call_id = S(stack->subscriptions.front().call_id);
  // User 100 is the identity's own, but line=gone fits no identity, so the match can come from the
  // Call-ID alone.
  receive(request("NOTIFY", call_id, "Event: message-summary\r\nSubscription-State: terminated\r\n",
                  "application/simple-message-summary", "Messages-Waiting: no\r\n", 1,
                  "sip:100@127.0.0.1:5060;line=gone"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  // The same request under an unknown Call-ID gets 404, which shows that the 200 above depended on
  // the subscription.
  receive(request("NOTIFY", "unknown", "Event: message-summary\r\nSubscription-State: terminated\r\n",
                  "application/simple-message-summary", "Messages-Waiting: no\r\n", 1,
                  "sip:100@127.0.0.1:5060;line=gone"));
  EXPECT_EQ(sent.back().status(), 404);
}

TEST_F(Notify, CallParkNotifyIsAnsweredWithOrWithoutItsEntry) {
  const std::string body = "<?xml version=\"1.0\"?><park><reason>retrieval</reason><target>sip:300@pbx</target></park>";
  receive(request("NOTIFY", "park-1", "Event: x-ms-call-park\r\n", "application/ms-call-park+xml", body));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  EXPECT_EQ(gui_calls("update_parked_call"), 1);
  // With no parked call known to the GUI yet, the last GUI call is set_cmc_events; the second
  // request runs with the entry known and must get the same answer.
  EXPECT_TRUE(gui_events.calls.back().contains(str("set_cmc_events 1")));
  gui_events.lookups.parked_call_known = true;
  receive(request("NOTIFY", "park-2", "Event: x-ms-call-park\r\n", "application/ms-call-park+xml", body));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
}

}  // namespace
