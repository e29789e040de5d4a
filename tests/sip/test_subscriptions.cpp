// Outgoing subscriptions: the SUBSCRIBE and its dialog, answers, refresh,
// retry and the end; the registrar's refresh; the smaller requests of an
// identity (number guessing, proxy-config, key events).

#include <gtest/gtest.h>

#include <cstdint>

#include "subscription_fixture.h"

namespace {

class Subscriptions : public SubscriptionTest {
 protected:
  subscription& only() { return stack->subscriptions.front(); }
  int seconds_left(const subscription& s) const { return (s.refresh_timer.expiry() - TickTime::now()).secs(); }
  void mwi() { stack->subscribe_message_summary(0, str("mwi0"), str("sip:vm@127.0.0.1:5062")); }
};

TEST_F(Subscriptions, MessageSummaryDialogRefreshAndRetry) {
  mwi();
  ASSERT_EQ(subscribes().size(), 1u);
  sip_message first = last_subscribe();
  EXPECT_EQ(S(first.request_uri), "sip:vm@127.0.0.1:5062");
  EXPECT_EQ(S(first.get_header(str("Event"), str())), "message-summary");
  EXPECT_EQ(S(first.get_header(str("Accept"), str())), "application/simple-message-summary");
  EXPECT_EQ(S(first.expires), "3600");
  EXPECT_FALSE(first.from.tag.empty());
  EXPECT_TRUE(first.to.tag.empty());
  EXPECT_FALSE(only().established);
  EXPECT_GE(seconds_left(only()), 300);
  EXPECT_LE(seconds_left(only()), 360);

  // Resent in the same dialog when its timer runs out before an answer.
  stack->subscriptions.front().refresh_timer.stop();
  stack->on_subscription_timer(stack.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(only().id)));
  ASSERT_EQ(subscribes().size(), 2u);
  sip_message again = last_subscribe();
  EXPECT_EQ(S(again.call_id), S(first.call_id));
  EXPECT_EQ(again.cseq_number.to_int(0), first.cseq_number.to_int(0) + 1);

  // A 2xx: refreshed within half to three quarters of the time, with the
  // notifier's tag and Contact.
  answer(again, 200, "OK", "Expires: 3600\r\nContact: <sip:vm@127.0.0.1:5070>\r\n");
  EXPECT_TRUE(only().established);
  EXPECT_GE(seconds_left(only()), 1800);
  EXPECT_LE(seconds_left(only()), 2700);
  const size_t before = subscribes().size();
  for (int i = 0; i < 2701 && subscribes().size() == before; ++i) advance(1000);
  ASSERT_EQ(subscribes().size(), before + 1);
  sip_message refresh = last_subscribe();
  EXPECT_EQ(S(refresh.call_id), S(first.call_id));
  EXPECT_EQ(S(refresh.to.tag), "srv-tag");
  EXPECT_EQ(S(refresh.request_uri), "sip:vm@127.0.0.1:5070");

  // Refused: retried after the identity's retry time, in a new dialog.
  answer(refresh, 403, "Forbidden");
  EXPECT_EQ(seconds_left(only()), 600);
  advance(600000);
  sip_message retry = last_subscribe();
  EXPECT_NE(S(retry.call_id), S(first.call_id));
  EXPECT_NE(S(retry.from.tag), S(first.from.tag));
  EXPECT_TRUE(retry.to.tag.empty());
  answer(retry, 503, "Unavailable", "Retry-After: 20\r\n");
  EXPECT_EQ(seconds_left(only()), 20);
}

TEST_F(Subscriptions, ShortGrantsAndTheGrantOfZero) {
  struct row {
    const char* expires;
    int low, high;
  };
  for (const row& r : {row{"60", 30, 50}, row{"120", 60, 90}}) {
    stack->subscriptions.clear();
    mwi();
    answer(last_subscribe(), 200, "OK", std::string("Expires: ") + r.expires + "\r\n");
    EXPECT_GE(seconds_left(only()), r.low) << r.expires;
    EXPECT_LE(seconds_left(only()), r.high) << r.expires;
  }
  // A call-info record granted 0 goes at once; any other when its timer fires.
  stack->subscriptions.clear();
  stack->subscribe_call_info(from_to_spec(str("<sip:100@127.0.0.1:5062>")), 0);
  answer(last_subscribe(), 200, "OK", "Expires: 0\r\n");
  EXPECT_TRUE(stack->subscriptions.empty());
  mwi();
  answer(last_subscribe(), 200, "OK", "Expires: 0\r\n");
  EXPECT_EQ(stack->subscriptions.count(), 1);
}

TEST_F(Subscriptions, UnsubscribeOfAPersistentRecordLeavesAFreshCopy) {
  mwi();
  answer(last_subscribe(), 200, "OK", "Expires: 3600\r\n");
  const str old_call_id = only().call_id;
  stack->resubscribe_or_remove(stack->subscriptions.begin());
  EXPECT_EQ(S(last_subscribe().expires), "0");
  ASSERT_EQ(stack->subscriptions.count(), 1);  // resubscribe_or_remove cleared persistent
  mwi();
  answer(last_subscribe(), 200, "OK", "Expires: 3600\r\n");
  subscription& s = stack->subscriptions.front();
  stack->send_subscribe(s, 0);
  ASSERT_EQ(stack->subscriptions.count(), 3);
  const subscription& fresh = stack->subscriptions.front();
  EXPECT_NE(S(fresh.call_id), S(s.call_id));
  EXPECT_TRUE(fresh.persistent);
  EXPECT_TRUE(fresh.local.tag.empty());
  advance(30000);
  // Both ended records are gone; the fresh copy waits for the next refresh.
  ASSERT_EQ(stack->subscriptions.count(), 1);
  EXPECT_NE(S(stack->subscriptions.front().call_id), S(old_call_id));
}

TEST_F(Subscriptions, StrictRouteAndLineSeizeRefreshes) {
  subscription& s = stack->new_subscription();
  s.identity = 0;
  s.event = str("presence");
  s.remote = from_to_spec(str("<sip:bob@127.0.0.1:5062>"));
  s.call_id = str("route-1");
  s.key.routes.push_back(str("sip:proxy@127.0.0.1:5064"));
  stack->send_subscribe(s, 3600);
  sip_message m = last_subscribe();
  EXPECT_EQ(S(m.request_uri), "sip:proxy@127.0.0.1:5064");
  ASSERT_EQ(m.route.count(), 1);
  EXPECT_EQ(S(m.route.front().uri), "sip:bob@127.0.0.1:5062");
  EXPECT_EQ(sent.back().port, 5064);

  // A line seizure is refreshed every 3/4 of 15 s; from the fifth 2xx on the
  // answer no longer re-arms, but each SUBSCRIBE does.
  stack->subscriptions.clear();
  stack->subscribe_line_seize(str("7"), from_to_spec(str("<sip:100@127.0.0.1:5062>")), 0, 2, 15);
  EXPECT_EQ(S(last_subscribe().get_header(str("Call-Info"), str())), "<sip:127.0.0.1>;appearance-index=2");
  for (int i = 0; i < 6; ++i) {
    answer(last_subscribe(), 200, "OK", "Expires: 15\r\nContact: <sip:100@127.0.0.1:5062>\r\n");
    EXPECT_EQ(seconds_left(stack->subscriptions.front()), 11);
    advance(11000);
  }
  EXPECT_EQ(stack->subscriptions.front().seize_refreshes, 4);
  // A refused seizure ends the call as busy.
  answer(last_subscribe(), 486, "Busy Here");
  EXPECT_TRUE(stack->subscriptions.empty());
}

TEST_F(Subscriptions, UnansweredSubscribeIsRetriedInANewDialog) {
  mwi();
  const sip_message first = last_subscribe();
  advance(33000);  // the transaction times out
  EXPECT_EQ(seconds_left(only()), 599);
  advance(600000);
  EXPECT_NE(S(last_subscribe().call_id), S(first.call_id));
}

TEST_F(Subscriptions, ChallengedSubscribeKeepsCounting) {
  stack->registrations[0].user_pass = str("secret");  // as registered
  mwi();
  sip_message first = last_subscribe();
  answer(first, 401, "Unauthorized", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"0123456789abcdef0123456789abcdef\"\r\n");
  ASSERT_EQ(subscribes().size(), 2u);
  sip_message authorised = last_subscribe();
  EXPECT_FALSE(authorised.get_header(str("Authorization"), str()).empty());
  EXPECT_EQ(authorised.cseq_number.to_int(0), first.cseq_number.to_int(0) + 1);
  answer(authorised, 200, "OK", "Expires: 60\r\n");
  advance(51000);
  EXPECT_EQ(last_subscribe().cseq_number.to_int(0), first.cseq_number.to_int(0) + 2);
}

TEST_F(Subscriptions, RegistrationRefreshesEndsAndStops) {
  store->set_value(sid::subscription_delay, str("10"));
  mwi();
  answer(last_subscribe(), 200, "OK", "Expires: 3600\r\n");
  only().refresh_timer.stop();
  bool remove = true;
  EXPECT_TRUE(stack->refresh_subscription_as_needed(stack->subscriptions.begin(), true, remove));
  EXPECT_FALSE(remove);
  EXPECT_GE(seconds_left(only()), 1);
  EXPECT_LE(seconds_left(only()), 10);
  // Not wanted any more: unsubscribed.
  const size_t before = subscribes().size();
  EXPECT_FALSE(stack->refresh_subscription_as_needed(stack->subscriptions.begin(), false, remove));
  EXPECT_EQ(subscribes().size(), before + 1);
  EXPECT_EQ(S(last_subscribe().expires), "0");
  // The ended one is to be removed (the fresh copy of it is at the head).
  auto ended = stack->subscriptions.begin();
  ++ended;
  EXPECT_EQ(ended->expiry, 0);
  EXPECT_FALSE(stack->refresh_subscription_as_needed(ended, true, remove));
  EXPECT_TRUE(remove);

  // A failed registration stops the identity's subscriptions until the next.
  stack->subscriptions.clear();
  mwi();
  stack->stop_subscription(0);
  EXPECT_FALSE(only().refresh_timer.armed());
  EXPECT_TRUE(only().restart);
  EXPECT_TRUE(only().remote_target.uri.empty());
  EXPECT_TRUE(logged("SIP: stop subscription 0/"));
}

TEST_F(Subscriptions, NoTargetSendsNothing) {
  subscription& s = stack->new_subscription();
  s.identity = 0;
  s.event = str("dialog");
  stack->send_subscribe(s, 60);
  EXPECT_TRUE(subscribes().empty());
  EXPECT_FALSE(s.refresh_timer.armed());
  EXPECT_TRUE(logged("cannot send subscription"));
}

// --- requests of an identity -----------------------------------------------------

TEST_F(Subscriptions, NumberGuessingProxyConfigAndKeyEvents) {
  store->set_array_value(aid::user_host, 1, str("127.0.0.1:5070"));
  stack->send_number_guessing_publish(str("0"), str("0301"));
  ASSERT_EQ(requests("PUBLISH").size(), 1u);
  sip_message guess = requests("PUBLISH").back().parsed();
  EXPECT_EQ(S(guess.get_header(str("Event"), str())), "number-guessing");
  EXPECT_EQ(S(guess.body), "Number: 0301\r\nMax-Hits: 3\r\n");
  EXPECT_EQ(S(guess.call_id), S(stack->registrations[0].number_guessing_call_id));
  // Its answer: the lines up to the first empty one.
  std::string ok = "SIP/2.0 200 OK\r\nVia: " + S(guess.via.front()) + "\r\nFrom: " + S(guess.from.to_string()) +
                   "\r\nTo: <sip:100@127.0.0.1>;tag=x\r\nCall-ID: " + S(guess.call_id) +
                   "\r\nCSeq: 1 PUBLISH\r\nContent-Length: 15\r\n\r\n123\r\n456\r\n\r\n789";
  receive(ok);
  EXPECT_EQ(gui_calls("add_number_guesses"), 1);
  EXPECT_EQ(S(gui_events.calls.back()), "add_number_guesses 123,456");

  // Proxy config only with number guessing on.
  stack->send_proxy_config_publish(str("0"));
  EXPECT_EQ(requests("PUBLISH").size(), 1u);
  store->set_value(sid::use_proxy_number_guessing, str("on"));
  stack->send_proxy_config_publish(str("0"));
  ASSERT_EQ(requests("PUBLISH").size(), 2u);
  stack->send_proxy_config_publish(str("12"));
  EXPECT_EQ(requests("PUBLISH").size(), 2u);

  // Key events: to the identity's URI, To the target user, one Call-ID.
  stack->send_buttons_message(str("0"), str("200"), str("k=1"));
  stack->send_buttons_message(str("0"), str("200"), str("k=2"));
  ASSERT_EQ(requests("MESSAGE").size(), 2u);
  sip_message a = requests("MESSAGE")[0].parsed(), b = requests("MESSAGE")[1].parsed();
  EXPECT_EQ(S(a.request_uri), "sip:100@127.0.0.1:5070");
  EXPECT_EQ(S(a.to.uri), "sip:200@127.0.0.1:5070");
  EXPECT_TRUE(a.to.tag.empty());
  EXPECT_EQ(S(a.call_id), S(b.call_id));
  EXPECT_EQ(S(b.cseq_number), "1");
  EXPECT_EQ(S(a.content_type), "application/x-buttons");
}

TEST_F(Subscriptions, UnregisteredIdentityWaitsAndRebootEndsEstablished) {
  stack->registrations[0].registered = 0;
  mwi();
  EXPECT_TRUE(subscribes().empty());
  EXPECT_EQ(stack->subscriptions.count(), 1);
  stack->registrations[0].registered = 1;
  stack->subscriptions.clear();
  mwi();
  answer(last_subscribe(), 200, "OK", "Expires: 3600\r\n");
  stack->subscribe_call_info(from_to_spec(str("<sip:100@127.0.0.1:5062>")), 0);  // not established
  const size_t before = subscribes().size();
  stack->end_subscriptions();
  EXPECT_EQ(subscribes().size(), before + 1);
  EXPECT_EQ(S(last_subscribe().get_header(str("Event"), str())), "message-summary");
  EXPECT_EQ(S(last_subscribe().expires), "0");
}

}  // namespace
