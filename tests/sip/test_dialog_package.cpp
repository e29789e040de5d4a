// The dialog event package: the phone as notifier of its calls (incoming
// SUBSCRIBE, dialog-info documents, final NOTIFYs) and as watcher of
// another party's dialogs (key states, pickup data, busy refresh).

#include <gtest/gtest.h>

#include <vector>

#include "subscription_fixture.h"
#include "xml/xml_tree.h"

namespace {

// Tests dialog event subscriptions from both ends. DialogPackage builds SUBSCRIBE requests and
// connections in a chosen dialog state, then parses the NOTIFYs the stack sends when a subscriber
// is accepted or a call changes state. DialogWatch builds on it the other way round: it starts
// with an accepted subscription of the phone's own, feeds in dialog-info documents and reads which
// key state the GUI was told. Checks mostly look at the newest sent packet or GUI call, so they
// have to follow the step they belong to directly, and advance() moves the time for the timers.
class DialogPackage : public SubscriptionTest {
 protected:
  // The text in extra goes into the header block as it is, so each line in it must end with CRLF.
  // With an empty extra the request has no Expires at all.
  std::string subscribe(const std::string& call_id, const std::string& extra, int cseq = 1) {
    return request("SUBSCRIBE", call_id, "Event: dialog\r\nContact: <sip:watcher@127.0.0.1:5062>\r\n" + extra, "", "",
                   cseq);
  }
  std::vector<sip_message> notifies() const { return unique_requests("NOTIFY"); }
  // An accepted subscriber (the monitoring group "{}" and a watched From).
  void accepted_subscriber(const std::string& call_id, const std::string& extra = "Expires: 3600\r\n") {
    // Array settings count identities from 1 and stack->registrations from 0, so index 1 here and
    // index 0 below mean the same identity.
    store->set_array_value(aid::extension_monitoring_group, 1, str("{}"));
    watched_entity w;
    w.uri = str("sip:server@127.0.0.1:5062");
    stack->registrations[0].watched.push_back(w);
    receive(subscribe(call_id, extra));
  }
  connection& call(const char* sip_call_id, dialog_phase state) {
    connection& leg = stack->connections.add_new();
    leg.identity = 0;
    leg.call_id = str(sip_call_id);
    leg.sip_call_id = str(sip_call_id);
    leg.local_party = str("<sip:100@127.0.0.1>;tag=l1");
    leg.remote_party = str("\"Bob & Co\" <sip:200@127.0.0.1:5062>;tag=r1");
    leg.remote_target = str("<sip:200@127.0.0.1:5062>");
    // The state comes last because, with a subscriber present, the change sends a NOTIFY at once,
    // and its document is built from the ids and parties filled in above.
    leg.set_dialog_state(state);
    return leg;
  }
};

TEST_F(DialogPackage, RegistrarsAndProxiesWatchWithoutCredentials) {
  // Requests from other hosts reach the package (with the filter on they
  // get 403 before it).
  store->set_value(sid::filter_registrar, str("off"));
  // A challenge needs a password to check against; with none set the answer is 403 instead of 401,
  // as the next test shows.
  store->set_array_value(aid::user_pass, 1, str("secret"));
  // Without registrar or proxy no host is trusted.
  receive_from(subscribe("t-none", "Expires: 3600\r\n"), "127.0.0.9");
  EXPECT_EQ(sent.back().status(), 401);
  store->set_array_value(aid::user_host, 1, str("127.0.0.9"));
  // The proxy is set as a whole SIP URI, yet only its host can match the sender's address; the
  // port and ;lr must not get in the way.
  store->set_array_value(aid::user_outbound, 1, str("sip:127.0.0.8:5060;lr"));
  for (const char* server : {"127.0.0.9", "127.0.0.8"}) {
    sent.clear();
    receive_from(subscribe(std::string("t-") + server, "Expires: 3600\r\n"), server);
    ASSERT_EQ(with_status(200).size(), 1u) << server;
    EXPECT_EQ(notifies().size(), 1u) << server;
  }
  // Anyone else is asked for the identity's credentials.
  receive(subscribe("t-other", "Expires: 3600\r\n"));
  EXPECT_EQ(sent.back().status(), 401);
  // Only the two servers left a record; the challenged requests did not.
  EXPECT_EQ(stack->dialog_subscriptions.count(), 2);
  // Trusted or not, an expiry below zero is no value.
  receive_from(request("SUBSCRIBE", "t-neg", "Event: dialog\r\nContact: <sip:watcher@127.0.0.1:5062>;expires=-1\r\n"),
               "127.0.0.9");
  EXPECT_EQ(sent.back().status(), 400);
  EXPECT_EQ(stack->dialog_subscriptions.count(), 2);
}

TEST_F(DialogPackage, SubscribersAreCheckedBeforeTheyWatch) {
  // By default the identity's own credentials, for hosts other than its
  // registrar.
  store->set_value(sid::filter_registrar, str("off"));
  store->set_array_value(aid::user_host, 1, str("127.0.0.9"));
  receive(subscribe("w1", "Expires: 3600\r\n"));
  EXPECT_EQ(sent.back().status(), 403);  // no password: no credentials can pass
  store->set_array_value(aid::user_pass, 1, str("secret"));
  // Kept in a variable because the second attempt is this same request with credentials added.
  const std::string w2 = subscribe("w2", "Expires: 3600\r\n");
  receive(w2);
  ASSERT_EQ(sent.back().status(), 401);
  EXPECT_TRUE(S(sent.back().parsed().get_header(str("WWW-Authenticate"), str())).find("realm=\"127.0.0.9\"") !=
              std::string::npos);
  receive(with_credentials(w2, "100", "secret", "SUBSCRIBE"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 OK");
  EXPECT_EQ(stack->dialog_subscriptions.count(), 1);

  // A monitoring-group password: its own realm.
  store->set_array_value(aid::extension_monitoring_group, 1, str("group-pw"));
  const std::string w3 = subscribe("w3", "Expires: 3600\r\n");
  receive(w3);
  EXPECT_TRUE(S(sent.back().parsed().get_header(str("WWW-Authenticate"), str())).find(
                  "realm=\"qelt-extension-monitoring-group\"") != std::string::npos);
  // The user name is free here: "anyone" passes because the group password is right.
  receive(with_credentials(w3, "anyone", "group-pw", "SUBSCRIBE"));
  EXPECT_EQ(last_status(), "SIP/2.0 200 OK");

  // Braces: only subscribers the identity watches, and "{x}" nobody.
  store->set_array_value(aid::extension_monitoring_group, 1, str("{}"));
  // Nobody is on the watched list yet, so "{}" refuses this one; accepted_subscriber() then adds
  // the From and w5 passes.
  receive(subscribe("w4", "Expires: 3600\r\n"));
  EXPECT_EQ(sent.back().status(), 403);
  accepted_subscriber("w5");
  EXPECT_EQ(last_status(), "SIP/2.0 200 OK");
  // The From watched since w5 is still on the list, so the 403 below is due to the new setting
  // alone.
  store->set_array_value(aid::extension_monitoring_group, 1, str("{x}"));
  receive(subscribe("w6", "Expires: 3600\r\n"));
  EXPECT_EQ(sent.back().status(), 403);

  // Other packages and identities.
  store->set_array_value(aid::extension_monitoring_group, 1, str("{}"));
  // With "{}" back and the From watched, access is granted, so the 489 and the 404 below stem from
  // the event package and the request URI, not from the subscriber.
  receive(request("SUBSCRIBE", "w7", "Event: presence\r\nContact: <sip:watcher@127.0.0.1:5062>\r\n"));
  EXPECT_EQ(sent.back().status(), 489);
  receive(request("SUBSCRIBE", "w8", "Event: dialog\r\n", "", "", 1, "sip:999@127.0.0.1:5060"));
  EXPECT_EQ(sent.back().status(), 404);
}

TEST_F(DialogPackage, AcceptedSubscriberGetsFullThenPartialDocuments) {
  // The characters & < > must be escaped in the document; the parser below has to give the Call-ID
  // back unchanged. The "&" in the remote display name tests the same.
  connection& first = call("c&1<x>", dialog_phase::confirmed);
  accepted_subscriber("s1", "Expires: 1987654\r\n");
  const sip_message ok = with_status(200).back().parsed();
  EXPECT_EQ(S(ok.expires), "1987654");
  EXPECT_FALSE(ok.contact.empty());
  const dialog_subscription& d = stack->dialog_subscriptions.front();
  // The 200 repeats the requested 1987654 s, but the record's timer is limited to 1209600 s, which
  // is 14 days of 86400 s.
  EXPECT_EQ((d.expiry_timer.expiry() - TickTime::now()).secs(), 1209600);
  ASSERT_EQ(notifies().size(), 1u);
  sip_message n = notifies().back();
  EXPECT_EQ(S(n.cseq_number), "1");
  EXPECT_EQ(S(n.get_header(str("Subscription-State"), str())), "active");
  EXPECT_EQ(S(n.get_header(str("Event"), str())), "dialog");
  // The NOTIFY is addressed to the Contact of the SUBSCRIBE.
  EXPECT_EQ(S(n.request_uri), "sip:watcher@127.0.0.1:5062");
  xml_tree doc(n.body, true);
  ASSERT_FALSE(doc.HasParseErrors());
  EXPECT_EQ(S(doc.GetAttribute(str("version"))), "0");
  EXPECT_EQ(S(doc.GetAttribute(str("state"))), "full");
  const xml_tree dialog = doc.GetChild(str("dialog"));
  EXPECT_EQ(S(dialog.GetAttribute(str("call-id"))), "c&1<x>");
  EXPECT_EQ(S(dialog.GetAttribute(str("direction"))), "recipient");
  EXPECT_EQ(S(dialog.GetChild(str("state")).GetText()), "confirmed");
  EXPECT_EQ(S(dialog.GetChild(str("remote")).GetChild(str("identity")).GetAttribute(str("display"))), "Bob & Co");
  EXPECT_EQ(dialog.GetAttribute(str("id")).length(), 32);

  // One call: a full document; two: partial ones, versions counting on.
  first.set_dialog_state(dialog_phase::terminated);
  sip_message one = notifies().back();
  EXPECT_EQ(S(xml_tree(one.body, true).GetAttribute(str("state"))), "full");
  EXPECT_EQ(S(xml_tree(one.body, true).GetAttribute(str("version"))), "1");
  EXPECT_EQ(S(one.cseq_number), "2");
  call("c2", dialog_phase::proceeding);
  call("c3", dialog_phase::early);
  // Each state change sent its own NOTIFY: version 0 for the subscription, 1 for the end of the
  // first call, 2 for c2 and 3 for c3. The CSeq runs one ahead, as it starts at 1.
  sip_message two = notifies().back();
  EXPECT_EQ(S(xml_tree(two.body, true).GetAttribute(str("state"))), "partial");
  EXPECT_EQ(S(xml_tree(two.body, true).GetAttribute(str("version"))), "3");

  // A call without Call-ID has only its id and state.
  connection& bare = call("", dialog_phase::trying);
  bare.set_dialog_state(dialog_phase::proceeding);
  const xml_tree bare_dialog = xml_tree(notifies().back().body, true).GetChild(str("dialog"));
  EXPECT_FALSE(bare_dialog.HasAttribute(str("call-id")));
  // The state is the only child: the local and remote parties that call() filled in are left out
  // as well.
  EXPECT_EQ(bare_dialog.ChildCount(), 1);
}

TEST_F(DialogPackage, FetchesEndsAndAnswers) {
  // No Expires: one final NOTIFY before the 200, and no record kept.
  sent.clear();
  // The list was cleared just before, so the two packets are exactly the NOTIFY and the 200, and
  // their order can be checked by index.
  accepted_subscriber("f0", "");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].parsed().method, sip_names::NOTIFY);
  EXPECT_EQ(S(sent[0].parsed().get_header(str("Subscription-State"), str())), "terminated");
  EXPECT_EQ(S(sent[1].parsed().expires), "0");
  EXPECT_TRUE(stack->dialog_subscriptions.empty());
  // A negative Expires is refused before it reaches the package.
  receive(subscribe("f1", "Expires: -5\r\n"));
  EXPECT_EQ(sent.back().status(), 400);
  EXPECT_TRUE(stack->dialog_subscriptions.empty());

  // An answer 500 keeps the subscriber; 481 removes it.
  accepted_subscriber("a1", "Event: dialog;sla\r\nExpires: 60\r\n");
  sip_message n = notifies().back();
  // This request has two Event lines, "dialog" from subscribe() and "dialog;sla" from extra. The
  // NOTIFY repeats the second one with its parameter.
  EXPECT_EQ(S(n.get_header(str("Event"), str())), "dialog;sla");
  answer(n, 500, "Server Internal Error", "", "");
  EXPECT_EQ(stack->dialog_subscriptions.count(), 1);
  answer(n, 481, "Call Leg/Transaction Does Not Exist", "", "");
  EXPECT_TRUE(stack->dialog_subscriptions.empty());

  // Expiry: a final NOTIFY 30 s after the subscription runs out.
  accepted_subscriber("e1", "Expires: 60\r\n");
  // 60 s of subscription and 30 s of grace make 90 s: at 89 s the record still exists, and one
  // more second ends it.
  advance(89000);
  EXPECT_EQ(stack->dialog_subscriptions.count(), 1);
  advance(1000);
  EXPECT_TRUE(stack->dialog_subscriptions.empty());
  EXPECT_EQ(S(notifies().back().get_header(str("Subscription-State"), str())), "terminated");

  // Before a reboot and on unregistration.
  accepted_subscriber("p1");
  stack->terminate_dialog_subscribers_probation();
  EXPECT_EQ(S(notifies().back().get_header(str("Subscription-State"), str())),
            "terminated;reason=probation;retry-after=120");
  // Probation only sends the notice and keeps the record, so the deactivation that follows still
  // has a subscriber to tell. Deactivation removes it.
  EXPECT_EQ(stack->dialog_subscriptions.count(), 1);
  stack->terminate_dialog_subscribers_deactivated(0);
  EXPECT_EQ(S(notifies().back().get_header(str("Subscription-State"), str())), "terminated;reason=deactivated");
  EXPECT_TRUE(stack->dialog_subscriptions.empty());
}

// --- the phone as watcher ---------------------------------------------------------

class DialogWatch : public DialogPackage {
 protected:
  // The base class has to set up the stack first. The Call-ID of the SUBSCRIBE is kept because
  // notify() needs it to reach this subscription, and the 200 completes the subscription before a
  // test begins.
  void SetUp() override {
    DialogPackage::SetUp();
    stack->subscribe_dialog_state(str("3"), str("<sip:201@127.0.0.1:5062>"), str(), 0, true);
    sip_message s = last_subscribe();
    call_id = S(s.call_id);
    answer(s, 200, "OK", "Expires: 3600\r\nContact: <sip:201@127.0.0.1:5062>\r\n");
  }
  // The remote argument fills both the identity and the target of the far party, so passing the
  // phone's own address describes a call with the phone itself.
  static std::string dialog(const std::string& id, const std::string& state, const std::string& direction,
                            const std::string& remote = "sip:300@127.0.0.1") {
    return "<dialog id=\"" + id + "\" call-id=\"cid-" + id + "\" local-tag=\"lt\" remote-tag=\"rt\" direction=\"" +
           direction + "\"><state>" + state + "</state><local><identity display=\"Two\">sip:201@127.0.0.1</identity>"
           "<target uri=\"sip:201@127.0.0.1:5070\"/></local><remote><identity>" + remote +
           "</identity><target uri=\"" + remote + "\"/></remote></dialog>";
  }
  // All documents carry version 1, so it is the CSeq that puts them in order. A caller must not go
  // below the last CSeq that was taken, or the NOTIFY is refused with 500.
  void notify(const std::string& dialogs, const char* state, int cseq) {
    const std::string doc = "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
                            "version=\"1\" state=\"" + std::string(state) + "\" entity=\"sip:201@127.0.0.1\">" +
                            dialogs + "</dialog-info>";
    receive(request("NOTIFY", call_id, "Event: dialog\r\nSubscription-State: active\r\n", "application/dialog-info+xml",
                    doc, cseq));
  }
  std::string key_state() const {
    // Walks from the newest GUI call to older ones and takes the first key state found. The name
    // has 19 characters and a space follows, hence substr(20). Without any report the result is
    // empty.
    for (auto it = gui_events.calls.rbegin(); it.valid(); --it)
      if (it->starts_with(str("if_dialog_key_state"))) return S(*it).substr(20);
    return "";
  }
  std::string call_id;
};

TEST_F(DialogWatch, DocumentsBecomeKeyStates) {
  struct row {
    std::string dialogs;
    const char* state;
    const char* key;
  };
  // The rows build on each other, so their order matters. The third leaves a early and b
  // confirmed, and talking wins over ringing; the partial document of the fourth ends only b, so a
  // shows through as ringing again. The fifth is full and empty and clears the list, and the sixth
  // ends a dialog that was not known, which changes nothing. In the last the far party is the
  // phone itself.
  const row rows[] = {
      {dialog("a", "early", "recipient"), "full", "<sip:201@127.0.0.1:5062> ringing"},
      {dialog("a", "early", "initiator"), "full", "<sip:201@127.0.0.1:5062> talking"},
      {dialog("a", "early", "recipient") + dialog("b", "confirmed", "recipient"), "full",
       "<sip:201@127.0.0.1:5062> talking"},
      {dialog("b", "terminated", "recipient"), "partial", "<sip:201@127.0.0.1:5062> ringing"},
      {"", "full", "<sip:201@127.0.0.1:5062> idle"},
      {dialog("c", "terminated", "recipient"), "partial", "<sip:201@127.0.0.1:5062> idle"},
      {dialog("d", "confirmed", "recipient", "sip:100@127.0.0.1"), "full", "<sip:201@127.0.0.1:5062> dummy"},
  };
  int cseq = 1;
  for (const row& r : rows) {
    notify(r.dialogs, r.state, cseq++);
    EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
    // Only the beginning is compared, because a ringing key has pickup data after its state.
    EXPECT_EQ(key_state().substr(0, strlen(r.key)), r.key) << r.dialogs;
  }
  // The busy refresh runs while not idle, even for a skipped own call.
  EXPECT_TRUE(stack->dialog_states.front().refresh_timer.armed());
}

TEST_F(DialogWatch, PickupDataOrderAndRefresh) {
  // Starting at CSeq 5 leaves room for an older one below.
  notify(dialog("a", "early", "recipient"), "full", 5);
  // In the Replaces text the document's remote-tag becomes to-tag and its local-tag from-tag,
  // because the pickup goes to the remote party, which sees the tags the other way round.
  EXPECT_EQ(key_state(),
            "<sip:201@127.0.0.1:5062> ringing <sip:300@127.0.0.1> Replaces: cid-a;to-tag=rt;from-tag=lt "
            "sip:300@127.0.0.1");
  // An older CSeq is refused; the same one is taken again.
  notify("", "full", 4);
  EXPECT_EQ(last_status(), "SIP/2.0 500 Server Internal Error");
  // Had the refused document been applied, being full and empty, it would have left no dialog.
  EXPECT_EQ(stack->dialog_states.front().dialogs.count(), 1);
  notify(dialog("a", "confirmed", "recipient"), "full", 5);
  EXPECT_EQ(last_status(), "SIP/2.0 200 Ok");
  // Fifteen busy minutes: the subscription is sent again.
  const size_t before = subscribes().size();
  advance(900000);
  ASSERT_EQ(subscribes().size(), before + 1);
  // The same Call-ID shows that the existing subscription was refreshed and no new one opened.
  EXPECT_EQ(S(last_subscribe().call_id), call_id);
}

TEST_F(DialogWatch, OneSubscriptionPerKeyAndDelayedStart) {
  // SetUp() has already subscribed key 3 to this address, so asking again must not add a record.
  const int before = stack->subscriptions.count();
  stack->subscribe_dialog_state(str("3"), str("<sip:201@127.0.0.1:5062>"), str(), 0, true);
  EXPECT_EQ(stack->subscriptions.count(), before);
  store->set_value(sid::subscription_delay, str("30"));
  const size_t sent_before = subscribes().size();
  stack->subscribe_dialog_state(str("4"), str("<sip:202@127.0.0.1:5062>"), str(), 0, true);
  EXPECT_EQ(subscribes().size(), sent_before);
  // A delay setting of 30 puts the first SUBSCRIBE off by 0 to 29 s, so advancing 30 s below is
  // enough whichever value was taken.
  const int wait = (stack->subscriptions.front().refresh_timer.expiry() - TickTime::now()).secs();
  EXPECT_GE(wait, 0);
  EXPECT_LE(wait, 29);
  advance(30000);
  EXPECT_EQ(subscribes().size(), sent_before + 1);
  // Call completion: 60 s, sent at once, reported by slot.
  stack->subscribe_dialog_state(str("1"), str("<sip:203@127.0.0.1:5062>"), str("call-completion"), 0, false);
  // The delay setting is still 30 here, yet the SUBSCRIBE is there without any advance().
  EXPECT_EQ(S(last_subscribe().get_header(str("Event"), str())), "dialog;purpose=call-completion");
  EXPECT_EQ(S(last_subscribe().expires), "60");
}

}  // namespace

TEST_F(DialogPackage, EndingTheDialogOfAClosedCallTellsTheSubscribersOnce) {
  connection& leg = call("e1", dialog_phase::confirmed);
  accepted_subscriber("s9");
  // Taken after the subscription, which has sent a NOTIFY of its own.
  const size_t before = notifies().size();
  stack->end_dialog_of_call(str("e1"));
  EXPECT_EQ(leg.dialog_state, dialog_phase::terminated);
  ASSERT_EQ(notifies().size(), before + 1);
  const xml_tree dialog = xml_tree(notifies().back().body, true).GetChild(str("dialog"));
  EXPECT_EQ(S(dialog.GetChild(str("state")).GetText()), "terminated");
  stack->end_dialog_of_call(str("e1"));  // already ended
  stack->end_dialog_of_call(str("unknown"));
  // Neither the dialog that had already ended nor the unknown call id caused another NOTIFY.
  EXPECT_EQ(notifies().size(), before + 1);
}
