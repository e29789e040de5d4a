// Publication of an identity's presence: the PIDF body, the PUBLISH
// exchange with its entity tag (on the manual clock and against a sipp
// presence server) and the HTTP variant's document and target.

#include <cstdlib>
#include <filesystem>

#include "Common/eventloop/eventloop.h"
#include "core_fixture.h"
#include "peer_stack_fixture.h"
#include "xml/xml_test_util.h"

namespace {

// Drives the presence publication of one identity and checks the requests it produces.
// publish_presence or the refresh timer sends a PUBLISH, publishes() collects what went out, and
// answer() feeds a response back into the stack, which then updates the identity's publication
// record. Entity tag, status, expiry and timer in that record decide the form of the next request,
// so the order of publishing, answering and advancing the clock matters. One further test runs the
// same exchange against a sipp process, and others look at the HTTP variant's document and target
// without sending it.
class PresencePublish : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    store->set_value(sid::mac, str("000413aabbcc"));
    store->set_array_value(aid::publish_presence, 1, str("on"));
    store->set_array_value(aid::user_realname, 1, str("Al & Co"));
    store->set_array_value(aid::user_host, 1, str("127.0.0.1:5070"));
  }
  std::vector<sip_message> publishes() const {
    std::vector<sip_message> out;
    for (const wire_packet& p : requests("PUBLISH")) {
      sip_message m = p.parsed();
      // A retransmission repeats the CSeq number of the request before it and is dropped here, so
      // the sizes compared in the tests count requests and not packets.
      if (out.empty() || !(out.back().cseq_number == m.cseq_number)) out.push_back(m);
    }
    return out;
  }
  // Builds the response from the request itself: Via, From, Call-ID and CSeq have to come back
  // unchanged for the stack to match it to its transaction. Only the To header gains a tag. The
  // extra text holds whole header lines, each with its own line end.
  void answer(const sip_message& request, int code, const char* reason, const std::string& extra) {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const str& v : request.via) t += "Via: " + S(v) + "\r\n";
    t += "From: " + S(request.from.to_string()) + "\r\n";
    t += "To: " + S(request.to.to_string()) + ";tag=srv\r\n";
    t += "Call-ID: " + S(request.call_id) + "\r\n";
    t += "CSeq: " + S(request.cseq_number) + " PUBLISH\r\n" + extra + "Content-Length: 0\r\n\r\n";
    // Goes in through the same entry as a packet from the network, with the address and port of
    // the identity's host setting as the sender.
    stack->on_packet(str(t.c_str()), str("udp"), str("127.0.0.1"), 5070);
  }
  presence_publication& publication() { return stack->registrations[0].publication; }
};

}  // namespace

// Characters that are special in XML may occur in the user name and in the status text; both have
// to be escaped wherever the body repeats them. The status "CLOSED" is a case of its own, as it
// changes the basic element and is not shown as text.
TEST_F(PresencePublish, BodyIsEscapedAndClosedIsLowerCase) {
  store->set_array_value(aid::user_name, 1, str("a&b"));
  stack->publish_presence(str("Out <to> \"lunch\""), 0, str("PUBLISH"));
  ASSERT_EQ(publishes().size(), 1u);
  const sip_message open = publishes().back();
  EXPECT_WELL_FORMED(open.body);
  EXPECT_EQ(S(open.content_type), "application/pidf+xml");
  // The whole body is compared, line ends and indentation included, so a change in the layout of
  // the template shows up here too.
  EXPECT_EQ(S(open.body),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<presence xmlns=\"urn:ietf:params:xml:ns:pidf\"\r\n"
            "xmlns:im=\"urn:ietf:params:xml:ns:pidf:im\"\r\n          entity=\"pres:a&amp;b@127.0.0.1:5070\">\r\n"
            "   <tuple id=\"qelt456-000413aabbcc\">\r\n      <status>\r\n         <basic>open</basic>\r\n"
            "<im:im>Out &lt;to&gt; &quot;lunch&quot;</im:im>\r\n      </status>\r\n"
            "<contact priority=\"1.00\">sip:a&amp;b@127.0.0.1:5070</contact>\r\n"
            "<note xml:lang=\"en\">Out &lt;to&gt; &quot;lunch&quot;</note>\r\n  </tuple>\r\n</presence>\r\n");
  EXPECT_EQ(S(open.from.display), "Al & Co");
  EXPECT_FALSE(open.from.tag.empty());
  // A PUBLISH is sent outside a dialog: it has a From tag of its own but no To tag.
  EXPECT_TRUE(open.to.tag.empty());
  // Escaping belongs to the XML body alone. The request URI keeps the plain "&" that the body
  // writes as "&amp;".
  EXPECT_EQ(S(open.request_uri), "sip:a&b@127.0.0.1:5070");

  stack->publish_presence(str("CLOSED"), 0, str("PUBLISH"));
  const sip_message closed = publishes().back();
  EXPECT_NE(S(closed.body).find("<basic>closed</basic>"), std::string::npos) << S(closed.body);
  // The find is case-sensitive: the lower-case "closed" of the basic element does not match, while
  // a status text copied into the body would.
  EXPECT_EQ(S(closed.body).find("CLOSED"), std::string::npos);
  EXPECT_EQ(S(closed.body).find("im:im>"), std::string::npos);
  EXPECT_EQ(S(closed.body).find("<note"), std::string::npos);
  EXPECT_WELL_FORMED(closed.body);

  // Switched off, or an identity without host: nothing is sent.
  const size_t before = publishes().size();
  // The switch and the host are tested one after the other. The switch goes back on before the
  // host is emptied, so the second call is stopped by the missing host and not by the switch.
  store->set_array_value(aid::publish_presence, 1, str("off"));
  stack->publish_presence(str("Busy"), 0, str("PUBLISH"));
  store->set_array_value(aid::publish_presence, 1, str("on"));
  store->set_array_value(aid::user_host, 1, str(""));
  stack->publish_presence(str("Busy"), 0, str("PUBLISH"));
  EXPECT_EQ(publishes().size(), before);
}

// Follows one publication through its life: an initial request without entity tag, a refresh, a
// modification and a refusal, after which it starts from the beginning. Each step relies on the
// tag left by the answer before it.
TEST_F(PresencePublish, EntityTagRefreshModifyAndFailure) {
  stack->publish_presence(str("Available"), 0, str("PUBLISH"));
  sip_message first = publishes().back();
  // With no tag stored yet there is nothing to refer to, so the header has to be absent and the
  // request creates a new publication.
  EXPECT_TRUE(first.get_header(str("SIP-If-Match"), str()).empty());
  EXPECT_EQ(S(first.expires), "3600");
  EXPECT_EQ(S(first.get_header(str("Event"), str("o"))), "presence");
  answer(first, 200, "OK", "SIP-ETag: e1\r\nExpires: 60\r\n");
  EXPECT_EQ(S(publication().etag), "e1");
  // Refreshed five seconds before the grant runs out, with the identity's
  // stored presence and without a body when that is unchanged.
  store->set_array_value(aid::presence_state, 1, str("available"));
  // The grant of 60 s less 5 s gives 55000 ms. At 54999 ms only the first request may be there,
  // and one more millisecond brings the second.
  advance(54999);
  EXPECT_EQ(publishes().size(), 1u);
  advance(1);
  ASSERT_EQ(publishes().size(), 2u);
  sip_message refresh = publishes().back();
  EXPECT_EQ(S(refresh.get_header(str("SIP-If-Match"), str())), "e1");
  // The stored "available" and the published "Available" count as the same status. The request
  // then has no body and names the document by its entity tag alone.
  EXPECT_TRUE(refresh.body.empty());
  // A refresh keeps the Call-ID and raises the CSeq by one; publishes() would take an equal number
  // for a retransmission.
  EXPECT_EQ(S(refresh.call_id), S(first.call_id));
  EXPECT_EQ(refresh.cseq_number.to_int(0), first.cseq_number.to_int(0) + 1);

  // No Expires in the answer: the 3600 s asked for.
  answer(refresh, 200, "OK", "SIP-ETag: e2\r\n");
  // 3600 s less the 5 s lead is 3595 s, or 3595000 ms. The clock has not moved since the answer,
  // so the full delay is still left.
  EXPECT_EQ(publication().timer.remainingMs(), 3595000);
  EXPECT_EQ(S(publication().expires), "3600");

  stack->publish_presence(str("Busy"), 0, str("PUBLISH"));
  sip_message modify = publishes().back();
  // Every successful answer replaces the tag: the modification has to name e2 from the refresh, no
  // longer e1.
  EXPECT_EQ(S(modify.get_header(str("SIP-If-Match"), str())), "e2");
  EXPECT_NE(S(modify.body).find("<im:im>Busy</im:im>"), std::string::npos);

  answer(modify, 412, "Conditional Request Failed", "");
  // A 412 says that the server does not know the tag. Both values go: a kept tag would be sent
  // again in SIP-If-Match, and a kept status would let the repeated "Busy" pass for unchanged and
  // go out without a body.
  EXPECT_TRUE(publication().etag.empty());
  EXPECT_TRUE(publication().status.empty());
  // Counted after the refusal has been handled, so the comparison below measures just what the
  // next call sends.
  const size_t after_failure = publishes().size();
  stack->publish_presence(str("Busy"), 0, str("PUBLISH"));
  ASSERT_EQ(publishes().size(), after_failure + 1);
  sip_message again = publishes().back();
  EXPECT_TRUE(again.get_header(str("SIP-If-Match"), str()).empty());
  EXPECT_FALSE(again.body.empty());
}

// Turns the Expires text of an answer into the delay before the refresh. It is five seconds less
// than the grant, so 60 gives 55 and 9 gives 4, but at least 1 second: 3, 1 and 0 all give 1. A
// missing or unreadable value counts as 3600. The upper limit is 1209600 s, which is 14 days and
// applies to the delay itself.
TEST_F(PresencePublish, RefreshDelays) {
  struct {
    const char* expires;
    unsigned seconds;
  } cases[] = {{"3600", 3595}, {"60", 55}, {"10", 5}, {"9", 4}, {"3", 1}, {"1", 1}, {"0", 1}, {"", 3595},
               {"soon", 3595}, {"99999999", 1209600}};
  for (const auto& c : cases) EXPECT_EQ(presence_refresh_seconds(str(c.expires)), c.seconds) << c.expires;
}

// The HTTP variant is tested in its parts: the document by its text, the address by a table.
// Neither needs a server.
TEST_F(PresencePublish, HostedPbxDocumentAndTarget) {
  store->set_array_value(aid::user_server_type, 1, str("telepo"));
  stack->activities.clear();
  stack->activities.push_back(presence_activity{str("lunch&co"), str("false"), str("false"), str("Lunch")});
  stack->roles.clear();
  stack->roles.push_back(::presence_role{str("Private"), str("false"), str("Private")});
  // "Lunch" matches the last field of the activity, and the document gets its first field,
  // "lunch&co", in escaped form. The one role present is marked "false", so no role element is
  // written.
  const str without_role = stack->presence_document(0, str("Lunch"), str("p1"));
  EXPECT_WELL_FORMED(without_role);
  EXPECT_NE(S(without_role).find(">lunch&amp;co</tp:activity>"), std::string::npos) << S(without_role);
  EXPECT_EQ(S(without_role).find("tp:role"), std::string::npos);
  // The mark is read without regard to case: "TRUE" selects this role, although the unselected
  // "Private" stands before it in the list.
  stack->roles.push_back(::presence_role{str("Business"), str("TRUE"), str("Business")});
  const str with_role = stack->presence_document(0, str("Unknown one"), str("p1"));
  EXPECT_WELL_FORMED(with_role);
  // A status that matches no activity still gives a well-formed document, with an empty activity
  // element.
  EXPECT_NE(S(with_role).find("\"></tp:activity>"), std::string::npos) << S(with_role);
  EXPECT_NE(S(with_role).find(">Business</tp:role>"), std::string::npos) << S(with_role);

  // The setting comes first, then the outbound proxy, then the registrar host given as the last
  // argument. A scheme is put in lower case, and none is added where it is missing. A path in the
  // setting is kept; otherwise the default path is appended. From "proxy.example.com:5060;lr" the
  // parameter after the semicolon is cut off.
  struct {
    const char* setting;
    const char* outbound;
    const char* target;
  } targets[] = {
      {"HTTPS://pres.example.com:8443/api/set", "", "https://pres.example.com:8443/api/set"},
      {"http://pres.example.com", "", "http://pres.example.com/softphone/setpresence"},
      {"10.0.0.9:8080", "", "10.0.0.9:8080/softphone/setpresence"},
      {"", "proxy.example.com:5060;lr", "proxy.example.com:5060/softphone/setpresence"},
      {"", "", "127.0.0.1/softphone/setpresence"},
  };
  for (const auto& t : targets)
    EXPECT_EQ(S(presence_post_target(str(t.setting), str(t.outbound), str("127.0.0.1"))), t.target) << t.setting;
  // Nothing goes out as SIP for such an identity.
  stack->publish_presence(str("Lunch"), 0, str("PUBLISH"));
  EXPECT_TRUE(publishes().empty());
}

// --- against a presence server ------------------------------------------------------

TEST_F(PeerStackTest, PresencePublicationAgainstSipp) {
  const char* root = std::getenv("PHONE_SOURCE_DIR");
  const std::filesystem::path scenario =
      std::filesystem::path(root != nullptr ? root : PHONE_TEST_SOURCE_ROOT) / "tests" / "e2e" /
      "presence_publish_uas.xml";
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "sipp (sip-tester) is not installed";
  peer_process sipp;
  const int port = spare_udp_port();
  // With -m 1 sipp ends by itself after one call, which wait_exit below depends on. The -timeout
  // option stops it should the scenario hang.
  ASSERT_TRUE(sipp.start({"sipp", "-sf", scenario.string(), "-i", "127.0.0.1", "-p", std::to_string(port), "-m", "1",
                          "-nostdin", "-trace_msg", "-message_file", sipp.file("messages.log"), "-timeout", "20s"}));
  auto spin = [](const std::function<bool()>& done) {
    const int64_t end = clock_now_ms() + 8000;
    while (!done() && clock_now_ms() < end) EventLoop::pass(10);
    return done();
  };
  // A request sent before sipp has bound its port could be lost, so the port has to be seen taken
  // first.
  ASSERT_TRUE(spin([&] { return udp_port_taken(port); })) << "sipp did not start";
  store->set_value(sid::mac, str("000413aabbcc"));
  store->set_array_value(aid::publish_presence, 1, str("on"));
  store->set_array_value(aid::user_host, 1, str(("127.0.0.1:" + std::to_string(port)).c_str()));
  // A reference to the live record: the conditions below read the values as the stack changes
  // them, not a snapshot.
  presence_publication& p = stack->registrations[0].publication;

  stack->publish_presence(str("Available"), 0, str("PUBLISH"));
  ASSERT_TRUE(spin([&] { return p.etag == "etag-one"; })) << sipp.read("messages.log");
  stack->publish_presence(str("Available"), 0, str("PUBLISH"));  // refresh
  ASSERT_TRUE(spin([&] { return p.etag == "etag-two"; })) << sipp.read("messages.log");
  stack->publish_presence(str("Busy & away"), 0, str("PUBLISH"));  // modify, refused
  // The tag is still "etag-two" when the wait begins, so an empty one can only come from the
  // refusal.
  ASSERT_TRUE(spin([&] { return p.etag.empty(); })) << sipp.read("messages.log");
  stack->publish_presence(str("Busy & away"), 0, str("PUBLISH"));  // initial again
  ASSERT_TRUE(spin([&] { return p.etag == "etag-three"; })) << sipp.read("messages.log");
  EXPECT_EQ(S(p.expires), "3600");
  ASSERT_TRUE(sipp.wait_exit(5000));
  // sipp checks the requests against its scenario, and its own count tells whether the whole
  // exchange went as that expects.
  EXPECT_EQ(sipp_total(sipp.read("stdout"), "Successful call"), 1) << sipp.read("stdout");
}

// build_presence_document sends its PUBLISH by itself, without a status text from the caller. The
// body is read back as a tree, so the test does not depend on its layout.
TEST_F(PresencePublish, DocumentBuiltAsATree) {
  stack->build_presence_document(0);
  ASSERT_EQ(publishes().size(), 1u);
  const sip_message m = publishes().back();
  EXPECT_WELL_FORMED(m.body);
  EXPECT_TRUE(m.get_header(str("SIP-If-Match"), str()).empty());
  EXPECT_EQ(S(m.expires), "3600");
  const xml_tree doc(m.body, true);
  // This document uses the sip scheme and leaves out the port of the host setting, unlike the
  // "pres:" entity with ":5070" in the body of publish_presence.
  EXPECT_EQ(S(doc.GetAttribute(str("entity"))), "sip:100@127.0.0.1");
  EXPECT_EQ(S(doc.FindChild(str("tuple"))->GetAttribute(str("id"))), "qelt456-000413aabbcc");
  EXPECT_EQ(S(doc.FindChild(str("dm:person"))->GetChild(str("dm:note")).GetText()), "Available");
  // The publication record does not take over a status from this way of sending, so a later
  // publish_presence has nothing to compare with.
  EXPECT_TRUE(stack->registrations[0].publication.status.empty());
}
