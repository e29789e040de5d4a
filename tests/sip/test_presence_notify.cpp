// Presence subscriptions (registration, function keys, searches) and the
// PIDF and resource-list NOTIFY bodies that update the watched entities.

#include "subscription_fixture.h"
#include "xml/xml_test_util.h"

namespace {

const char kEvent[] = "Event: presence\r\nSubscription-State: active;expires=3600\r\n";

// The fixture subscribes identity 0 to a buddy list and sends resource lists and presence
// documents into that subscription. Their effect shows in the watched entities of registration 0.
class PresenceNotify : public SubscriptionTest {
 protected:
  void SetUp() override {
    SubscriptionTest::SetUp();
    // The configured activities are replaced, so a document's activity maps to known texts: away
    // gives "Gone fishing", free gives "Free".
    stack->activities.clear();
    stack->activities.push_back(presence_activity{str("away"), str("false"), str("false"), str("Gone fishing")});
    stack->activities.push_back(presence_activity{str("free"), str("true"), str("true"), str("Free")});
  }
  // Subscribes identity 0 to the list and answers the SUBSCRIBE.
  std::string subscribe_list() {
    stack->subscribe_presence_search(0, str("<sip:buddies@127.0.0.1>"));
    sip_message sub = last_subscribe();
    answer(sub, 200, "OK", "Expires: 3600\r\n");
    return S(sub.call_id);
  }
  // The caller passes a CSeq that rises with each request, as requests within one SIP dialog must.
  void notify(const std::string& call_id, const char* type, const std::string& body, int cseq) {
    receive(request("NOTIFY", call_id, kEvent, type, body, cseq));
  }
  list<watched_entity>& watched() { return stack->registrations[0].watched; }
  // Bob comes in mixed case and with an escaped name, carol without a name, to exercise
  // normalising, unescaping and the fallback name.
  static std::string rlmi() {
    return "<?xml version=\"1.0\"?>\r\n<list xmlns=\"urn:ietf:params:xml:ns:rlmi\" uri=\"sip:buddies@127.0.0.1\" "
           "version=\"1\" fullState=\"true\">\r\n"
           "  <resource uri=\"sip:Bob@Example.COM\"><name>Bob &amp; Co</name></resource>\r\n"
           "  <resource uri=\"sip:carol@example.com\"/>\r\n</list>";
  }
  // Both arguments are inserted as they are, so they must already be valid XML.
  static std::string pidf(const char* entity, const char* inner) {
    return std::string("<?xml version=\"1.0\"?>\r\n<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                       "xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" xmlns:telepo=\"urn:telepo\" entity=\"") +
           entity + "\">" + inner + "</presence>";
  }
};

}  // namespace

TEST_F(PresenceNotify, ResourceListThenPresenceDocuments) {
  const std::string call_id = subscribe_list();
  sip_message sub = last_subscribe();
  // "o" is the compact form of the Event header; Accept has none, so an empty string is passed for
  // it.
  EXPECT_EQ(S(sub.get_header(str("Event"), str("o"))), "presence");
  EXPECT_EQ(S(sub.get_header(str("Accept"), str())), "application/pidf+xml, application/rlmi+xml, multipart/related");
  EXPECT_EQ(S(sub.request_uri), "sip:buddies@127.0.0.1");

  notify(call_id, "application/rlmi+xml", rlmi(), 1);
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  ASSERT_EQ(watched().count(), 2);
  // Addresses are stored in lower case, so later documents find their entity whatever the case in
  // the list.
  EXPECT_EQ(S(watched().front().uri), "sip:bob@example.com");
  EXPECT_EQ(S(watched().front().name), "Bob & Co");
  // Without a name element the user part of the address is shown.
  EXPECT_EQ(S(watched().back().name), "carol");

  // A tuple without an activity gives the basic status; the entity moves
  // to the end of the list.
  notify(call_id, "application/pidf+xml",
         pidf("pres:bob@example.com", "<tuple id=\"t1\"><status><basic>closed</basic></status></tuple>"), 2);
  // The document says pres:bob and the list sip:bob; both have to lead to the same entity. Carol's
  // document below has no scheme at all.
  EXPECT_EQ(S(watched().back().uri), "sip:bob@example.com");
  EXPECT_EQ(S(watched().back().status), "closed");
  // A configured activity gives its text, and the preferred address is kept.
  notify(call_id, "application/pidf+xml",
         pidf("carol@example.com",
              "<tuple id=\"t1\"><status><basic>open</basic></status><rpid:activities><telepo:activity>away"
              "</telepo:activity></rpid:activities><telepo:preferred-uri>sip:carol-desk@example.com"
              "</telepo:preferred-uri></tuple>"),
         3);
  EXPECT_EQ(S(watched().back().uri), "sip:carol@example.com");
  // The basic status is open, but the activity away takes precedence and is shown by its
  // configured text.
  EXPECT_EQ(S(watched().back().status), "Gone fishing");
  EXPECT_EQ(S(watched().back().preferred_uri), "sip:carol-desk@example.com");
  // One update for the list and one for each of the two documents.
  EXPECT_EQ(gui_calls("if_presence_updated"), 3);

  // A new list replaces the entities, keeping what is known of those on it.
  notify(call_id, "application/rlmi+xml",
         "<list xmlns=\"urn:ietf:params:xml:ns:rlmi\"><resource uri=\"sip:carol@example.com\"><name>Carol</name>"
         "</resource><resource uri=\"sip:dave@example.com\"/></list>",
         4);
  ASSERT_EQ(watched().count(), 2);
  EXPECT_EQ(S(watched().front().name), "Carol");
  // Carol's new name is taken from the list, while her status survives from the earlier document.
  // Bob is no longer listed and is gone.
  EXPECT_EQ(S(watched().front().status), "Gone fishing");
  EXPECT_EQ(S(watched().back().uri), "sip:dave@example.com");

  // A document about an entity nobody watches, with a known activity, from
  // the user's own presence address: the user's presence setting follows.
  store->set_array_value(aid::user_presence_uri, 1, str("<sip:server@127.0.0.1:5062>"));
  notify(call_id, "application/pidf+xml",
         pidf("sip:me@example.com",
              "<tuple id=\"t\"><status><basic>open</basic></status><rpid:activities><telepo:activity>free"
              "</telepo:activity></rpid:activities></tuple>"),
         5);
  // The activity free is stored by its text "Free", under index 1 for identity 0.
  EXPECT_EQ(S(store->get_array_value(aid::presence_state, 1)), "Free");
  EXPECT_EQ(watched().count(), 2);
}

TEST_F(PresenceNotify, FunctionKeysSeeChangedBodiesOnly) {
  const std::string call_id = subscribe_list();
  const std::string a = pidf("sip:bob@example.com", "<tuple id=\"t\"><status><basic>open</basic></status></tuple>");
  const std::string b = pidf("sip:bob@example.com", "<tuple id=\"t\"><status><basic>closed</basic></status></tuple>");
  notify(call_id, "application/pidf+xml", a, 1);
  notify(call_id, "application/pidf+xml", a, 2);
  // The second body equals the first, so the keys are told once.
  EXPECT_EQ(gui_calls("if_fkey_notify"), 1);
  notify(call_id, "application/pidf+xml", b, 3);
  notify(call_id, "application/pidf+xml", a, 4);
  // Going back to the first body counts as a change: the comparison is with the latest body, not
  // with every body seen.
  EXPECT_EQ(gui_calls("if_fkey_notify"), 3);
  stack->forget_notify_bodies();
  notify(call_id, "application/pidf+xml", a, 5);
  // Once the bodies are forgotten, the same document is passed on again.
  EXPECT_EQ(gui_calls("if_fkey_notify"), 4);

  // A NOTIFY of no presence subscription changes nothing.
  stack->process_presence_notify(str("unknown"), from_to_spec(), str(b.c_str()), str("application/pidf+xml"), str());
  EXPECT_EQ(gui_calls("if_fkey_notify"), 4);
}

TEST_F(PresenceNotify, OcsIdentitiesReadNoDocumentsAndAddNoEntities) {
  const std::string call_id = subscribe_list();
  // The list is loaded before the server type changes, because an "ocs" identity would add no
  // entities from it.
  notify(call_id, "application/rlmi+xml", rlmi(), 1);
  store->set_array_value(aid::user_server_type, 1, str("ocs"));
  notify(call_id, "application/pidf+xml",
         pidf("sip:bob@example.com", "<tuple id=\"t\"><status><basic>closed</basic></status></tuple>"), 2);
  // Bob is still at the front with no status, so the document was neither applied nor used to
  // reorder the list.
  EXPECT_TRUE(watched().front().status.empty());
  notify(call_id, "application/rlmi+xml",
         "<list><resource uri=\"sip:bob@example.com\"><name>Robert</name></resource>"
         "<resource uri=\"sip:eve@example.com\"/></list>",
         3);
  // Eve is not added and carol stays although the new list omits her, which keeps the count at 2.
  // Names of known entities are still updated.
  EXPECT_EQ(watched().count(), 2);
  EXPECT_EQ(S(watched().front().name), "Robert");
  // No new presence subscriptions for it either.
  const size_t before = subscribes().size();
  stack->subscribe_presence_search(0, str("<sip:other@127.0.0.1>"));
  EXPECT_EQ(subscribes().size(), before);
}

TEST_F(PresenceNotify, SearchQueriesAreEscapedAndSentOnce) {
  // The key counts identities from 1, the call below from 0; both mean the same identity.
  SubscriptionKey key(1, str("presence"), str("<sip:search@127.0.0.1>"), list<str>(), str("<sip:search@127.0.0.1>"));
  stack->subscribe_presence_search(0, str(), true, str("Smith & \"Jones\" <x>"), str(), 0, key);
  sip_message first = last_subscribe();
  EXPECT_EQ(S(first.content_type), "application/searchfilter+xml");
  EXPECT_WELL_FORMED(first.body);
  // The search text is typed by the user and goes into an attribute, so quotes must be escaped as
  // well as & and the angle brackets.
  EXPECT_NE(S(first.body).find("query=\"Smith &amp; &quot;Jones&quot; &lt;x&gt;\""), std::string::npos)
      << S(first.body);
  EXPECT_TRUE(stack->presence_search_active);
  answer(first, 200, "OK", "Expires: 3600\r\n");

  // Results of the search fill the search list, not the watched entities.
  receive(request("NOTIFY", S(first.call_id), kEvent, "application/rlmi+xml",
                  "<list><resource uri=\"sip:Smith@example.com\"/></list>", 1));
  ASSERT_EQ(stack->search_results.count(), 1);
  EXPECT_EQ(S(stack->search_results.front().uri), "sip:smith@example.com");
  EXPECT_TRUE(watched().empty());

  stack->subscribe_presence_search(0, str(), true, str("Doe"), str(), 0, key);
  sip_message second = last_subscribe();
  EXPECT_NE(S(second.body).find("query=\"Doe\""), std::string::npos);
  // Found under the first Call-ID: the second query went out in the existing subscription and made
  // no new record.
  auto s = stack->find_subscription_by_call_id(first.call_id);
  ASSERT_TRUE(s != stack->subscriptions.end());
  // The query is dropped from the record after sending, so nothing is left there for a later
  // refresh to repeat.
  EXPECT_TRUE(s->body.empty());
  EXPECT_TRUE(s->content_type.empty());

  // Ending it: once more with expiry 0, and the record goes.
  stack->subscribe_presence_search(0, str(), false, str(), str(), 0, key);
  EXPECT_EQ(S(last_subscribe().expires), "0");
  // With the record gone, nothing keeps the search subscription alive.
  EXPECT_TRUE(stack->find_subscription_by_call_id(first.call_id) == stack->subscriptions.end());
}

TEST_F(PresenceNotify, SearchResultsReachTheDiallingScreenWithNameAndPreferredUri) {
  SubscriptionKey key(1, str("presence"), str("<sip:search@127.0.0.1>"), list<str>(), str("<sip:search@127.0.0.1>"));
  stack->subscribe_presence_search(0, str(), true, str("Smith"), str(), 0, key);
  sip_message sub = last_subscribe();
  answer(sub, 200, "OK", "Expires: 3600\r\n");
  // The name comes in the list part and the preferred address in the presence part, so the result
  // must be put together from both before it is shown.
  const std::string body =
      "--b1\r\nContent-Type: application/rlmi+xml\r\n\r\n"
      "<list><resource uri=\"sip:smith@example.com\"><name>Ann Smith</name></resource></list>\r\n"
      "--b1\r\nContent-Type: application/pidf+xml\r\n\r\n" +
      pidf("sip:smith@example.com",
           "<tuple id=\"t\"><status><basic>open</basic></status>"
           "<telepo:preferred-uri>sip:ann.mobile@example.com</telepo:preferred-uri></tuple>") +
      "\r\n--b1--\r\n";
  // The boundary b1 has to match the separators in the body, or the parts could not be told apart.
  receive(request("NOTIFY", S(sub.call_id), kEvent, "multipart/related;type=\"application/rlmi+xml\";boundary=b1",
                  body, 1));
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  // One call for the whole multipart body, not one per part.
  ASSERT_EQ(gui_calls("add_number_guesses"), 1);
  bool shown = false;
  for (const str& c : gui_events.calls)
    shown = shown || c.contains(str("Ann Smith <sip:ann.mobile@example.com>"));
  EXPECT_TRUE(shown);
  // The results are cleared once handed over, so a following search doesn't show them again.
  EXPECT_TRUE(stack->search_results.empty());
}

TEST_F(PresenceNotify, FunctionKeySubscriptions) {
  SubscriptionKey key(1, str("presence"), str("<sip:bob@127.0.0.1>"), list<str>(), str("<sip:bob@127.0.0.1>"));
  stack->subscribe_key(key);
  ASSERT_EQ(subscribes().size(), 1u);
  sip_message sub = last_subscribe();
  EXPECT_EQ(S(sub.get_header(str("Event"), str("o"))), "presence");
  // A function key uses the same event as a search but sends no query, and so must not mark a
  // search as active.
  EXPECT_TRUE(sub.body.empty());
  EXPECT_FALSE(stack->presence_search_active);
  answer(sub, 200, "OK", "Expires: 3600\r\n");

  stack->subscribe_key(SubscriptionKey(1, str("unknown"), str("<sip:x@127.0.0.1>"), list<str>(), str("<sip:x@y>")));
  // A key of an unknown type sends nothing; the count is still the one SUBSCRIBE from before.
  EXPECT_EQ(subscribes().size(), 1u);

  stack->unsubscribe_key(key);
  EXPECT_EQ(S(last_subscribe().expires), "0");
  // Cleared first, so the message checked below can come from nothing but this unsubscribe.
  log_clear();
  stack->unsubscribe_key(SubscriptionKey(1, str("presence"), str("<sip:nobody@x>"), list<str>(), str("<sip:n@x>")));
  EXPECT_TRUE(logged("Could not retrieve subscription that phone would like to unsubscribe"));
}

TEST_F(PresenceNotify, StatusGlyphs) {
  const str available = str::utf16_from_codepoint(0x0865), unknown = str::utf16_from_codepoint(0x0866),
            busy = str::utf16_from_codepoint(0x0850);
  // OPEN gives the same glyph as Available, so case doesn't matter. Closed and empty give the bare
  // unknown glyph, while a text without a glyph of its own keeps its words: "Lunch" becomes the
  // unknown glyph, a space and "Lunch".
  struct {
    const char* status;
    str text;
  } cases[] = {{"Available", available}, {"OPEN", available},  {"Free", available},
               {"closed", unknown},      {"", unknown},        {"busy", busy},
               {"Lunch", unknown + " Lunch"}, {"Gone fishing", unknown + " Gone fishing"}};
  for (const auto& c : cases) EXPECT_EQ(S(stack->presence_status_glyph(str(c.status))), S(c.text)) << c.status;
}
