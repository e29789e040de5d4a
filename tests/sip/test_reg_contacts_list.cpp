// The contacts-list subscription of "bria" identities after a registration,
// its removal, the NOTIFY hook and the subscription rows of the status page.

#include "reg_fixture.h"

namespace {

// Follows the contacts-list subscription from its creation after a successful REGISTER to its
// removal. registered() goes through the registration itself, while other tests call
// subscribe_contacts_list directly, with true to create or refresh and false to end. The records
// sit in one list shared by all identities and events, newest first, so positions in it depend on
// the order of the calls. The remaining tests use these records for incoming NOTIFY requests and
// for the status page, and check the text helpers on their own.
class ContactsListSubscriptionTest : public RegTest {
 protected:
  void SetUp() override {
    RegTest::SetUp();
    store->set_array_value(aid::user_server_type, 1, str("bria"));
  }
  // Registers identity 1; later calls answer the refresh REGISTER.
  void registered() {
    if (stack->registrations[0].answered == 0) start();
    else run_until(clock_now_ms() - start_ms + 61000);
    ASSERT_TRUE(respond(200, "OK", ";expires=120"));
  }
  int contacts_subscriptions() const {
    int n = 0;
    for (const subscription& s : stack->subscriptions)
      if (s.event == sip::contacts_list_event()) ++n;
    return n;
  }
};

TEST_F(ContactsListSubscriptionTest, RegistrationCreatesTheSubscription) {
  // Read before registering: the new record takes this number and leaves the counter one higher.
  const int first_id = stack->next_subscription_id;
  registered();
  ASSERT_EQ(stack->subscriptions.count(), 1);
  const subscription& s = stack->subscriptions.front();
  EXPECT_EQ(s.id, static_cast<unsigned>(first_id));
  EXPECT_EQ(stack->next_subscription_id, first_id + 1);
  EXPECT_EQ(s.identity, 0);
  EXPECT_EQ(s.expiry, 3600);
  EXPECT_EQ(S(s.event), S(sip::contacts_list_event()));
  EXPECT_EQ(S(s.accept), "message/external-body");
  EXPECT_EQ(S(s.content_type), "message/external-body");
  EXPECT_FALSE(s.call_id.empty());
  // The phone subscribes to its own address: remote party and request target are both the
  // identity's URI.
  const from_to_spec own = stack->get_identity_uri(0, false);
  EXPECT_EQ(S(s.remote.uri), S(own.uri));
  EXPECT_EQ(S(s.remote_target.uri), S(own.uri));
  EXPECT_TRUE(logged(("Create subscription " + std::to_string(first_id)).c_str()));
  EXPECT_TRUE(logged("Created bria contacts list subscription"));
  int subscribes = 0;
  // A find at position 0 selects requests by their first line. The Event header is checked as
  // well, since a registration may lead to other subscriptions.
  for (const sent_pdu& p : sent)
    if (p.data.find("SUBSCRIBE sip:") == 0 && p.data.find("Event: " + S(sip::contacts_list_event())) != std::string::npos)
      ++subscribes;
  EXPECT_EQ(subscribes, 1);
}

// A second successful REGISTER must find the existing record. A new one would show in a different
// number or Call-ID, and in another "Create subscription" log line.
TEST_F(ContactsListSubscriptionTest, SecondRegistrationRefreshesTheSameRecord) {
  registered();
  ASSERT_EQ(stack->subscriptions.count(), 1);
  const unsigned id = stack->subscriptions.front().id;
  const str call_id = stack->subscriptions.front().call_id;
  // The first registration has written the creation line, so the log has to be emptied for the
  // last check to mean anything.
  log_clear();
  registered();
  ASSERT_EQ(stack->subscriptions.count(), 1);
  EXPECT_EQ(stack->subscriptions.front().id, id);
  EXPECT_EQ(S(stack->subscriptions.front().call_id), S(call_id));
  EXPECT_FALSE(logged("Create subscription"));
}

// The server type is changed before registering, because it is the registration that decides
// whether to subscribe.
TEST_F(ContactsListSubscriptionTest, OnlyBriaIdentitiesSubscribe) {
  store->set_array_value(aid::user_server_type, 1, str("broadsoft"));
  registered();
  EXPECT_EQ(contacts_subscriptions(), 0);
}

TEST_F(ContactsListSubscriptionTest, RecordsAreKeptPerIdentityNewestFirst) {
  stack->subscribe_contacts_list(0, reg(0), true);
  stack->subscribe_contacts_list(1, reg(1), true);
  // The third call finds the record of identity 0 and refreshes it in place: there are still two
  // records, and it does not move to the front.
  stack->subscribe_contacts_list(0, reg(0), true);
  ASSERT_EQ(stack->subscriptions.count(), 2);
  EXPECT_EQ(stack->subscriptions.front().identity, 1);
  EXPECT_EQ(stack->subscriptions.back().identity, 0);
  EXPECT_NE(stack->subscriptions.front().id, stack->subscriptions.back().id);
}

TEST_F(ContactsListSubscriptionTest, Unsubscribe) {
  // Nothing to end: nothing sent, other subscriptions untouched.
  stack->subscriptions.push_front(subscription());
  // Same identity but another event: the search has to compare both, or this subscription would be
  // ended by mistake.
  stack->subscriptions.front().identity = 0;
  stack->subscriptions.front().event = str("message-summary");
  stack->subscribe_contacts_list(0, reg(0), false);
  EXPECT_EQ(stack->subscriptions.count(), 1);
  EXPECT_FALSE(logged("Unsubscribed from bria contacts list."));

  stack->subscribe_contacts_list(0, reg(0), true);
  stack->subscribe_contacts_list(1, reg(1), true);
  // Each new record goes to the front, so the order is now identity 1, identity 0,
  // message-summary. Position 1 is the one about to be removed.
  const unsigned id = stack->subscriptions.at(1)->id;
  log_clear();
  stack->subscribe_contacts_list(0, reg(0), false);
  EXPECT_TRUE(logged("Unsubscribed from bria contacts list."));
  EXPECT_TRUE(logged(("Remove subscription " + std::to_string(id)).c_str()));
  // Of three records two are left, and their order has not changed.
  ASSERT_EQ(stack->subscriptions.count(), 2);
  EXPECT_EQ(stack->subscriptions.front().identity, 1);
  EXPECT_EQ(S(stack->subscriptions.back().event), "message-summary");
}

TEST_F(ContactsListSubscriptionTest, NotifyHandsOnlyBriaDocumentsOn) {
  stack->subscribe_contacts_list(0, reg(0), true);
  stack->subscribe_contacts_list(1, reg(1), true);
  // Identity 1 subscribed last and is at position 0, so position 1 holds the record of identity 0.
  const str bria_call = stack->subscriptions.at(1)->call_id;
  const str other_call = stack->subscriptions.at(0)->call_id;
  // Changed after subscribing: the record of identity 1 still exists and its Call-ID is found, so
  // the refusal must come from the server type.
  store->set_array_value(aid::user_server_type, 2, str("metaswitch"));
  const str body("Content-Type: application/xcap-diff+xml\r\nContent-ID: <\"doc1\">\r\n\r\n");
  const str event = sip::contacts_list_event();
  EXPECT_TRUE(stack->get_mime_part_by_content_id(bria_call, event, body));
  EXPECT_FALSE(stack->get_mime_part_by_content_id(other_call, event, body));
  EXPECT_FALSE(stack->get_mime_part_by_content_id(str("unknown@host"), event, body));
  EXPECT_FALSE(stack->get_mime_part_by_content_id(str(), event, body));
  // Call-IDs compare exactly.
  EXPECT_FALSE(stack->get_mime_part_by_content_id(bria_call.to_upper(), event, body));
}

TEST_F(ContactsListSubscriptionTest, ExternalBodyNotifyIsAnswered) {
  stack->subscribe_contacts_list(0, reg(0), true);
  const std::string t = "NOTIFY sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-n1\r\n"
                        "From: <sip:alice@127.0.0.1>;tag=9\r\nTo: <sip:alice@127.0.0.1>;tag=1\r\nCall-ID: " +
                        S(stack->subscriptions.at(0)->call_id) +
                        "\r\nCSeq: 1 NOTIFY\r\nEvent: " + S(sip::contacts_list_event()) +
                        "\r\nContent-Type: message/external-body\r\nContent-Length: 50\r\n\r\n"
                        "Content-Type: application/xml\r\nContent-ID: <d1>\r\n\r\n";
  sent.clear();
  stack->process_notify(sip_message(str(t.c_str())));
  // Cleared just before, so the list shows that the NOTIFY leads to one message, its 200, and
  // nothing else.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data.rfind("SIP/2.0 200 ", 0), 0u) << sent[0].data;
}

// The text is compared in full, because records and NOTIFY requests are matched by this exact
// event string.
TEST(ContactsListTest, EventText) {
  EXPECT_EQ(S(sip::contacts_list_event()),
            "ua-profile;profile-type=application;document=\"contacts-resource-list.xml\";auid=resource-lists");
}

TEST(ContactsListTest, ContentIdOfTheChangedDocument) {
  // The header name is matched without regard to case, and the value is what stands between the
  // angle brackets, doubled ones included. Quotes inside are part of the ID and stay, and text
  // after the bracket, such as "x;y", is dropped. With no such header the result is empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Content-Type: application/xcap-diff+xml\r\nContent-ID: <\"abc123\">x;y\r\n\r\n", "\"abc123\""},
      {"content-id:  <plain@host>  \r\n", "plain@host"},
      {"Content-ID:\t<<a\"b>>\r\n", "a\"b"},
      {"Content-ID: <\"a\"\"b\">\r\n", "\"a\"\"b\""},
      {"Content-Type: text/plain\r\n", ""},
      {"", ""},
  };
  for (const auto& [body, id] : cases) EXPECT_EQ(S(sip::external_body_content_id(str(body))), id) << body;
  // The header is found however far down the block it is.
  std::string many;
  // A hundred other headers come first, so a search with a fixed limit on lines would miss the one
  // wanted.
  for (int i = 0; i < 100; ++i) many += "X-Filler-" + std::to_string(i) + ": v\r\n";
  many += "Content-ID: <deep@host>\r\n";
  EXPECT_EQ(S(sip::external_body_content_id(str(many.c_str()))), "deep@host");
}

// Builds four records from one variable, each a step further than the one before: not sent, not
// answered, established, and waiting for a restart. All four are counted, but the one without a
// Call-ID gets no row.
TEST_F(ContactsListSubscriptionTest, StatusCountsAndRows) {
  subscription s;
  s.local = from_to_spec(str("<sip:alice@Example.COM>;tag=a"));
  s.remote = from_to_spec(str("<sip:Bob@Example.com>"));
  s.event = str("presence");
  stack->subscriptions.push_front(s);  // not sent yet: counted, no row
  s.call_id = str("c1");
  stack->subscriptions.push_front(s);  // not answered
  s.established = true;
  stack->subscriptions.push_front(s);  // timer idle
  s.restart = true;
  stack->subscriptions.push_front(s);
  stack->subscriptions.front().refresh_timer.start(__FILE__, __LINE__, __func__, 20000, [](void*, void*) {}, 0,
                                                   nullptr, nullptr);
  EXPECT_NE(S(stack->status_text()).find("subscriptions: 4\r\n"), std::string::npos);
  const std::string cells = "<tr><td class=\"normalText\">alice@example.com</td><td class=\"normalText\">"
                            "Bob@example.com</td><td class=\"normalText\">presence</td><td class=\"normalText\">";
  // The rows follow the list, newest first. The timer of 20000 ms reads as 20 sec, an established
  // record whose timer is not running shows 2147483647, the largest 32-bit int, and the unanswered
  // one shows "Trying".
  EXPECT_EQ(S(stack->subscription_table_html()),
            cells + "Retry in 20 sec</td></tr>" + cells + "2147483647</td></tr>" + cells + "Trying</td></tr>");
}

}  // namespace
