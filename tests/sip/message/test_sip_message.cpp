/*
 * Pins down how sip_message turns packet text into fields and back into text, and how it behaves
 * when it is built or edited by hand. One INVITE text with awkward but valid headers feeds the
 * request parse, the round trip and the clear test, so a change to it moves expectations in all
 * three. Parsing reports trouble through the malformed field while the other fields stay readable,
 * which is why tests check both. Later tests fill messages field by field to reach serializing,
 * header lookup and transaction matching without depending on a full packet.
 */
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/message/sip_message.h"
#include "tests/sip/sip_test_util.h"

namespace {

class SipMessageTest : public SipLogTest {};

// The expectations depend on details here: two Via values on one line plus one under the compact
// name, commas inside quoted display names, a repeated and folded Subject, and a body longer than
// its Content-Length.
const char kInvite[] =
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds, SIP/2.0/UDP p1.example;branch=z9hG4bK1\r\n"
    "v: SIP/2.0/TCP p2.example;branch=z9hG4bK2\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@biloxi.example.com>\r\n"
    "f: \"Alice, A.\" <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "i: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "m: <sip:alice@pc33.atlanta.example.com>, \"B,x\" <sip:b@h>;q=0.5\r\n"
    "Subject: first\r\n"
    "Subject: second\r\n"
    " folded\r\n"
    "Record-Route: <sip:p1.example;lr>, <sip:p2.example;lr>\r\n"
    "P-Asserted-Identity: \"Al\" <sip:alice@atlanta.example.com>, <tel:+15551234>\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\r\nextra";

TEST_F(SipMessageTest, ParseRequest) {
  sip_message m{str(kInvite)};
  EXPECT_EQ(m.is_request, 1);
  EXPECT_EQ(m.malformed, 0);
  EXPECT_EQ(S(m.method), "INVITE");
  EXPECT_EQ(S(m.request_uri), "sip:bob@biloxi.example.com");
  EXPECT_EQ(S(m.version), "SIP/2.0");
  // Values from both spellings join one list in order of arrival: two from the comma-separated Via
  // line, then one from the v line.
  ASSERT_EQ(m.via.count(), 3);
  EXPECT_EQ(S(*m.via.at(1)), "SIP/2.0/UDP p1.example;branch=z9hG4bK1");
  EXPECT_EQ(S(m.from.display), "Alice, A.");
  EXPECT_EQ(S(m.from.tag), "1928301774");
  EXPECT_EQ(S(m.call_id), "a84b4c76e66710@pc33.atlanta.example.com");
  EXPECT_EQ(S(m.cseq_number), "314159");
  EXPECT_EQ(S(m.cseq_method), "INVITE");
  // The comma inside "B,x" is part of a quoted name and must not split the value; splitting at
  // every comma would give three contacts instead of two.
  ASSERT_EQ(m.contact.count(), 2);
  EXPECT_EQ(S(m.contact.at(1)->display), "B,x");
  EXPECT_EQ(m.record_route.count(), 2);
  // One P-Asserted-Identity header fills two fields, sorted by the scheme of each URI.
  EXPECT_EQ(S(m.asserted_sip.uri), "sip:alice@atlanta.example.com");
  EXPECT_EQ(S(m.asserted_tel.uri), "tel:+15551234");
  EXPECT_EQ(S(tel_uri_number(m.asserted_tel)), "+15551234");
  // The last of a repeated header wins; a folded line reads as one blank
  // (RFC 3261 7.3.1), so that no value carries CR or LF.
  EXPECT_EQ(S(m.get_header(str("subject"), str("s"))), "second folded");
  // Content-Length is 4, so the body is v, =, 0 and CR; the LF and "extra" after it are cut off.
  EXPECT_EQ(S(m.body), "v=0\r");
  EXPECT_TRUE(m.has_content_type(str("application/SDP")));
}

TEST_F(SipMessageTest, ParseResponse) {
  // The version is accepted in lower case, and the reason phrase keeps its inner double blank
  // because it runs to the end of the line.
  sip_message m{str("sip/2.0 180 Ringing  and now\r\nVia: SIP/2.0/UDP h;branch=z9hG4bKx\r\n"
                    "From: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCall-ID: c\r\nCSeq: 1 INVITE\r\n\r\n")};
  EXPECT_EQ(m.is_request, 0);
  EXPECT_EQ(m.status, 180);
  EXPECT_EQ(S(m.reason), "Ringing  and now");
  EXPECT_EQ(m.malformed, 0);
}

struct malformed_case {
  const char* extra;  // header lines added to a valid request
  const char* body;
  int malformed;
  const char* expect_body;
};

// Each row adds lines to a request that is valid without them. A second From is an error.
// Max-Forwards may be 256 but not 257, and 4294967296 is one more than 32 bits hold. A length of
// 10 over 6 bytes is malformed yet keeps those 6, while 4 over 10 bytes cuts to "abcd". Without a
// length, a Content-Type makes the rest of the text the body; with neither header the rest is
// ignored.
TEST_F(SipMessageTest, MalformedTable) {
  const malformed_case cases[] = {
      {"From: <sip:x@h>\r\n", "", 1, ""},
      {"Max-Forwards: 257\r\n", "", 1, ""},
      {"Max-Forwards: 256\r\n", "", 0, ""},
      {"Expires: 4294967296\r\n", "", 1, ""},
      {"Content-Length: 10\r\n", "abcdef", 1, "abcdef"},
      {"Content-Length: 4\r\n", "abcdefghij", 0, "abcd"},
      {"Content-Length: -1\r\n", "", 1, ""},
      {"Content-Type: text/plain\r\n", "whole body", 0, "whole body"},
      {"", "ignored", 0, ""},
  };
  for (const malformed_case& c : cases) {
    std::string text = "OPTIONS sip:h SIP/2.0\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n";
    text += c.extra;
    text += "\r\n";
    text += c.body;
    sip_message m{str(text.c_str())};
    EXPECT_EQ(m.malformed, c.malformed) << c.extra;
    EXPECT_EQ(S(m.body), c.expect_body) << c.extra;
  }
  // The CSeq number has the same 32-bit limit as Expires: 4294967296 is the first value refused.
  sip_message big{str("OPTIONS sip:h SIP/2.0\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCall-ID: c\r\nCSeq: 4294967296 OPTIONS\r\n\r\n")};
  EXPECT_EQ(big.malformed, 1);
  // This request has no To. The table's base request has no Via and still parses as well formed,
  // so Via is not among the headers whose absence sets malformed.
  sip_message missing{str("OPTIONS sip:h SIP/2.0\r\nFrom: <sip:a@h>\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n\r\n")};
  EXPECT_EQ(missing.malformed, 1);
  // A request line whose URI is white space only has no URI to write back.
  for (const char* line : {"OPTIONS \t SIP/2.0", "\t \t INVITE sip:h SIP/2.0", "OPTIONS  SIP/2.0"}) {
    std::string text = std::string(line) + "\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n\r\n";
    sip_message m{str(text.c_str())};
    EXPECT_EQ(m.malformed, 1) << line;
  }
}

TEST_F(SipMessageTest, SerializeRoundTrip) {
  sip_message m{str(kInvite)};
  str wire = m.serialize(0);
  EXPECT_TRUE(wire.starts_with(str("INVITE sip:bob@biloxi.example.com SIP/2.0\r\nVia: SIP/2.0/UDP pc33")));
  // Parsed headers come out in reverse order of arrival.
  int second = wire.find(str("Subject: second"));
  int first = wire.find(str("Subject: first"));
  // Needed before the comparison below: a negative result for a header that was not found would
  // also be less than first.
  EXPECT_GE(second, 0);
  EXPECT_LT(second, first);
  EXPECT_TRUE(wire.ends_with(str("Content-Type: application/sdp\r\nContent-Length: 4\r\n\r\nv=0\r")));
  sip_message again(wire);
  EXPECT_EQ(again.malformed, 0);
  EXPECT_EQ(again.via.count(), 3);
  EXPECT_EQ(again.contact.count(), 2);
  EXPECT_EQ(S(again.from.to_string()), S(m.from.to_string()));
  EXPECT_EQ(S(again.body), "v=0\r");
  // Twice round gives the same text once the order has flipped back.
  EXPECT_EQ(S(sip_message(again.serialize(0)).serialize(0)), S(wire));
}

TEST_F(SipMessageTest, SerializeCompactAndBodyRules) {
  sip_message m(1, from_to_spec(str("<sip:a@h>;tag=1")), from_to_spec(str("sip:b@h")), str("cid"), str("2"),
                str("REFER"));
  // The blanks around the URI, and the one after the Expires value, are there to show that
  // serializing trims them.
  m.request_uri = str(" sip:b@h ");
  m.via.push_back(str("SIP/2.0/UDP h;branch=z9hG4bK-1"));
  m.contact.push_back(from_to_spec(str("<sip:a@c>")));
  m.route.push_back(from_to_spec(str("<sip:p;lr>")));
  m.max_forwards = str("70");
  m.expires = str("60 ");
  m.add_header(str("Refer-To"), str("r"), str("<sip:c@h>"));
  // Compact form shortens names that have a short form, including the "r" given to add_header,
  // while Route, CSeq, Max-Forwards and Expires stay long. Added headers go between Contact and
  // Expires, and a length of 0 is written even without a body.
  str compact = m.serialize(1);
  EXPECT_EQ(S(compact),
            "REFER sip:b@h SIP/2.0\r\nv: SIP/2.0/UDP h;branch=z9hG4bK-1\r\nRoute: <sip:p;lr>\r\n"
            "f: <sip:a@h>;tag=1\r\nt: sip:b@h\r\ni: cid\r\nCSeq: 2 REFER\r\nMax-Forwards: 70\r\n"
            "m: <sip:a@c>\r\nr: <sip:c@h>\r\nExpires: 60\r\nl: 0\r\n\r\n");
  // A body goes with its length, with or without a type: a received one
  // without a type is not dropped when the message is sent on.
  m.body = str("kept");
  EXPECT_TRUE(m.serialize(1).ends_with(str("Expires: 60\r\nl: 4\r\n\r\nkept")));
  m.body = str("lost");
  m.content_type = str("text/plain");
  EXPECT_TRUE(m.serialize(0).ends_with(str("Content-Type: text/plain\r\nContent-Length: 4\r\n\r\nlost")));
}

TEST_F(SipMessageTest, HeaderListOperations) {
  sip_message m;
  m.add_header(str("o"), str(), str("a"));
  m.add_header(str("Event"), str(), str("b"));
  m.add_header(str("Supported"), str(), str("timer;x, 100rel,,gruu"));
  // Two entries exist before this call, one under "o" and one under "Event". Both names count as
  // the same header, so both go and a single new entry lands at the back, behind Supported.
  m.set_header(str("Event"), str("o"), str("presence"));
  ASSERT_EQ(m.get_headers(str("event"), str("o")).count(), 1);
  EXPECT_EQ(S(m.headers.back().name), "Event");
  list<str> values = m.get_header_values(str("Supported"), str("k"), ',');
  // The empty item between the two commas ends the list, so gruu is not returned. Items are not
  // trimmed either: the blank before 100rel stays.
  ASSERT_EQ(values.count(), 2);
  EXPECT_EQ(S(*values.at(1)), " 100rel");
  // Added lines are read as in a packet: Call-ID goes to its own field rather than the header
  // list, and the folded X-A value is joined with one blank.
  m.add_header_lines(str("Call-ID: x1\r\nX-A: 1\r\n 2\r\n"));
  EXPECT_EQ(S(m.call_id), "x1");
  EXPECT_EQ(S(m.get_header(str("x-a"), str())), "1 2");
  m.remove_header(str("X-A"), str());
  EXPECT_TRUE(m.get_header(str("x-a"), str()).empty());
}

// Parameters after the number are ignored, so "120;duration=30" gives 120. A value that is not a
// number falls back to Min-Expires, and -1 means that neither header gave a time.
TEST_F(SipMessageTest, RetryAfter) {
  sip_message a;
  a.add_header(str("Retry-After"), str(), str("120;duration=30"));
  EXPECT_EQ(a.get_retry_after(), 120);
  sip_message b;
  b.add_header(str("Retry-After"), str(), str("soon"));
  b.add_header(str("Min-Expires"), str(), str("60"));
  EXPECT_EQ(b.get_retry_after(), 60);
  EXPECT_EQ(sip_message().get_retry_after(), -1);
}

TEST_F(SipMessageTest, SameTransaction) {
  const char* req = "BYE sip:b@h SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\nFrom: <sip:a@h>;tag=1\r\n"
                    "To: <sip:b@h>;tag=2\r\nCall-ID: AbC\r\nCSeq: 2 BYE\r\n\r\n";
  sip_message a{str(req)};
  std::string lower = req;
  lower.replace(lower.find("AbC"), 3, "abc");
  sip_message b{str(lower.c_str())};
  // Call-IDs that differ only in case still match, whereas a different branch below does not.
  EXPECT_TRUE(a.same_transaction(b));
  std::string other_branch = req;
  other_branch.replace(other_branch.find("bK1"), 3, "bK9");
  EXPECT_FALSE(a.same_transaction(sip_message{str(other_branch.c_str())}));

  sip_message r1(0, a.from, a.to, a.call_id, a.cseq_number, a.cseq_method);
  r1.status = 200;
  sip_message r2 = r1;
  // Even identical copies do not match while they have no Via, since there is no branch to
  // compare; the attempt is logged.
  EXPECT_FALSE(r1.same_transaction(r2));
  EXPECT_TRUE(logged("Message without via!"));
  r1.via.push_back(str("SIP/2.0/UDP h;branch=z9hG4bK1"));
  // The parameter name is spelled "Branch" here to show that it is found without regard to case.
  r2.via.push_back(str("SIP/2.0/UDP h;Branch=z9hG4bK1"));
  EXPECT_TRUE(r1.same_transaction(r2));
  // With all else equal, responses carrying different RSeq values, here 5 and none, count as
  // different.
  r1.rseq = str("5");
  EXPECT_FALSE(r1.same_transaction(r2));
}

TEST_F(SipMessageTest, ClearKeepsRoutingState) {
  sip_message m{str(kInvite)};
  // Both values are set after the parse so that the checks after clear can tell kept values from
  // emptied ones.
  m.identity = 3;
  m.route_plan = str("udp 1.2.3.4 5060");
  m.clear();
  EXPECT_TRUE(m.via.empty() && m.contact.empty() && m.headers.empty() && m.call_id.empty());
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(m.identity, 3);
  EXPECT_EQ(S(m.route_plan), "udp 1.2.3.4 5060");
}

}  // namespace
