// Reading and writing presence documents with their location part.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/files.h"
#include "core/log.h"
#include "pidf/document.h"
#include "support/logged.h"
#include "xml/xml_tree.h"
#include "xml/xml_test_util.h"

namespace {

// ctest passes the source root; the compiled-in one serves direct runs.
str fixture(const char* name) {
  const char* root = std::getenv("PHONE_SOURCE_DIR");
  return file_read(str(root != nullptr ? root : PHONE_TEST_SOURCE_ROOT) + "/tests/pidf/" + name);
}

str reserialize(pidf::Presence& doc) {
  doc.SetIndent(-1);
  return doc.Serialize();
}

// A one-element list holding the parsed element, for the element classes.
struct parsed {
  list<xml_tree> root;
  explicit parsed(const char* text) { root.push_back(xml_tree(str(text), true)); }
  pidf::element_iterator it() const { return root.begin(); }
};

const char* kMinimal =
    "<presence entity=\"pres:bob@example.com\"><tuple id=\"t\"><status><basic>open</basic></status></tuple>"
    "</presence>";

}  // namespace

TEST(PidfDocument, LocationDocumentRoundTripsByteForByte) {
  const str expected = fixture("location.xml");
  ASSERT_FALSE(expected.empty());
  pidf::Presence doc;
  ASSERT_EQ(pidf::parse_document(doc, expected), 1);
  EXPECT_EQ(reserialize(doc).view(), expected.view());
  EXPECT_WELL_FORMED(doc.Serialize());

  // A server's form of the same document (prefixes, LF lines, other child
  // order, a language on civicAddress) is written in the one canonical form.
  pidf::Presence server;
  ASSERT_EQ(pidf::parse_document(server, fixture("location_server.xml")), 1);
  EXPECT_EQ(reserialize(server).view(), expected.view());

  pidf::Tuple& t = *server.tuples().find(str("loc1"));
  pidf::CivicAddress& a = t.status().geopriv().location_info().civic_address();
  EXPECT_EQ(a.GetFieldText(str("rd")).view(), "Main & First");
  EXPECT_EQ(a.GetFieldText(str("NAM")).view(), "Acme \"HQ\"");
  EXPECT_EQ(a.GetFieldText(str("A3")).view(), "Redmond");
  EXPECT_EQ(a.GetAttribute(str("xml:lang")).view(), "");
  EXPECT_EQ(a.field(pidf::CivicField::A1).GetAttribute(str("xml:lang")).view(), "en");
  EXPECT_TRUE(t.status().geopriv().usage_rules().retransmission_allowed().IsFalse());
  EXPECT_EQ(server.GetNamespace(str("gp:")).view(), pidf::kGeoprivNamespace);
}

TEST(PidfDocument, ValuesAndAttributesAreEscapedWhenWritten) {
  pidf::Presence doc;
  ASSERT_EQ(pidf::parse_document(doc, str(kMinimal)), 1);
  doc.SetAttribute(str("entity"), str("pres:a&\"b'<c>@example.com"));
  pidf::Tuple& t = *doc.tuples().find(str("t"));
  t.contact().SetText(str("sip:x@example.com;a=<1>&b"));
  t.contact().SetAttribute(str("priority"), str("\"1\""));
  t.contact().SetAttribute(str("unregistered"), str("x"));
  const str out = reserialize(doc);
  EXPECT_WELL_FORMED(out);
  EXPECT_TRUE(out.contains(str("entity=\"pres:a&amp;&quot;b&apos;&lt;c&gt;@example.com\""), true)) << out.view();
  EXPECT_TRUE(out.contains(str("priority=\"&quot;1&quot;\""), true)) << out.view();
  EXPECT_FALSE(out.contains(str("unregistered"))) << out.view();
  EXPECT_EQ(t.contact().GetText().view(), "sip:x@example.com;a=<1>&b");

  pidf::Presence again;
  ASSERT_EQ(pidf::parse_document(again, out), 1);
  EXPECT_EQ(again.GetAttribute(str("entity")).view(), "pres:a&\"b'<c>@example.com");
  EXPECT_EQ(reserialize(again).view(), out.view());
}

TEST(PidfDocument, LayoutOfASmallDocument) {
  pidf::Presence doc;
  ASSERT_EQ(pidf::parse_document(doc, str("<presence entity=\"pres:b@x\"><tuple id=\"t1\"><status><basic>closed"
                                           "</basic></status><contact priority=\"1\">sip:b@x</contact></tuple>"
                                           "<note>away</note></presence>")),
            1);
  EXPECT_EQ(reserialize(doc).view(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<presence entity=\"pres:b@x\">\r\n"
            "  <tuple id=\"t1\">\r\n"
            "    <status>\r\n"
            "      <basic>closed</basic>\r\n"
            "    </status>\r\n"
            "    <contact priority=\"1\">sip:b@x</contact>\r\n"
            "  </tuple>\r\n"
            "  <note>away</note>\r\n"
            "</presence>");

  pidf::Presence empty;
  EXPECT_EQ(empty.Serialize().view(), "");
  ASSERT_EQ(pidf::parse_document(empty, str("<presence entity=\"e\"/>")), 1);
  EXPECT_EQ(reserialize(empty).view(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presence entity=\"e\"></presence>");
}

TEST(PidfDocument, TuplesAreWrittenInIdOrderAndCopiesAreDeep) {
  pidf::Presence doc;
  ASSERT_EQ(pidf::parse_document(
                doc, str("<presence entity=\"e\"><tuple id=\"b\"><status><basic>open</basic></status></tuple>"
                         "<tuple id=\"A\"><status><basic>open</basic></status><note>n</note><timestamp>1"
                         "</timestamp></tuple><tuple id=\"c\"><status><basic>open</basic></status></tuple></presence>")),
            1);
  const str out = reserialize(doc);
  const int a = out.find(str("id=\"A\""), true), b = out.find(str("id=\"b\""), true), c = out.find(str("id=\"c\""), true);
  EXPECT_TRUE(a < b && b < c) << out.view();
  EXPECT_LT(out.find(str("<timestamp>"), true), out.find(str("<note>"), true));

  pidf::Presence copy(doc);
  copy.SetAttribute(str("entity"), str("other"));
  EXPECT_EQ(doc.GetAttribute(str("entity")).view(), "e");
  EXPECT_EQ(copy.tuples().count(), 3);
  pidf::Presence assigned;
  assigned = doc;
  EXPECT_EQ(reserialize(assigned).view(), out.view());
}

TEST(PidfDocument, DocumentsThatAreRefused) {
  struct {
    const char* name;
    const char* body;
    int result;
    const char* log;
  } cases[] = {
      {"no entity", "<presence><tuple id=\"t\"><status><basic>open</basic></status></tuple></presence>", 0, nullptr},
      {"empty entity", "<presence entity=\"\"/>", 0, nullptr},
      {"ids equal but for case",
       "<presence entity=\"e\"><tuple id=\"A\"><status><basic>open</basic></status></tuple>"
       "<tuple id=\"a\"><status><basic>open</basic></status></tuple></presence>",
       0, "tuple with id a already exists"},
      {"tuple without status", "<presence entity=\"e\"><tuple id=\"t\"><contact>c</contact></tuple></presence>", 0,
       "tuple is missing the mandatory status element"},
      {"status with an unknown value only",
       "<presence entity=\"e\"><tuple id=\"t\"><status><x>1</x></status></tuple></presence>", 0,
       "status element contains no value element"},
      {"must-understand in capitals",
       "<presence entity=\"e\"><tuple id=\"t\"><status><basic>open</basic><x mustUnderstand=\"TRUE\"/></status>"
       "</tuple></presence>",
       0, "must but don't understand status value element x"},
      {"must-understand false",
       "<presence entity=\"e\"><tuple id=\"t\"><status><basic>open</basic><x mustUnderstand=\"false\"/></status>"
       "</tuple></presence>",
       1, nullptr},
      {"two contacts",
       "<presence entity=\"e\"><tuple id=\"t\"><status><basic>open</basic></status><contact>a</contact>"
       "<contact>b</contact></tuple></presence>",
       0, nullptr},
      {"unknown children of presence and tuple",
       "<presence entity=\"e\"><x mustUnderstand=\"true\"/><tuple id=\"t\"><y mustUnderstand=\"1\"/><status>"
       "<BASIC>OPEN</BASIC></status></tuple></presence>",
       1, "ignoring unexpected element y"},
      {"basic with a blank", "<presence entity=\"e\"><tuple id=\"t\"><status><basic> open</basic></status></tuple>"
                             "</presence>",
       0, nullptr},
      {"retransmission yes",
       "<presence entity=\"e\"><tuple id=\"t\"><status><geopriv><location-info><civicAddress/></location-info>"
       "<usage-rules><retransmission-allowed>yes</retransmission-allowed></usage-rules></geopriv></status></tuple>"
       "</presence>",
       0, nullptr},
      {"geopriv without usage rules",
       "<presence entity=\"e\"><tuple id=\"t\"><status><geopriv><location-info><civicAddress/></location-info>"
       "</geopriv></status></tuple></presence>",
       0, "geopriv element is missing the usage-rules element"},
      {"location-info with an unknown child",
       "<presence entity=\"e\"><tuple id=\"t\"><status><geopriv><location-info><point/></location-info>"
       "<usage-rules/></geopriv></status></tuple></presence>",
       0, "location-info element is missing the civicAddress element"},
      {"two A3 fields",
       "<presence entity=\"e\"><tuple id=\"t\"><status><geopriv><location-info><civicAddress><A3>x</A3><a3>y</a3>"
       "</civicAddress></location-info><usage-rules/></geopriv></status></tuple></presence>",
       0, nullptr},
      {"extension without ConferenceUri",
       "<presence entity=\"e\"><tuple id=\"t\"><status><msftE911PidfExtn><ConferenceMode>oneway</ConferenceMode>"
       "</msftE911PidfExtn></status></tuple></presence>",
       0, "missing the ConferenceUri element"},
      {"conference mode both",
       "<presence entity=\"e\"><tuple id=\"t\"><status><msftE911PidfExtn><ConferenceUri>u</ConferenceUri>"
       "<ConferenceMode>both</ConferenceMode></msftE911PidfExtn></status></tuple></presence>",
       0, nullptr},
      {"extension with uri and mode",
       "<presence entity=\"e\"><tuple id=\"t\"><status><msftE911PidfExtn><ConferenceUri>u</ConferenceUri>"
       "<ConferenceMode>oneway</ConferenceMode></msftE911PidfExtn></status></tuple></presence>",
       1, nullptr},
  };
  const int level = log_get_level();
  log_set_stderr(false);
  log_set_level(7);
  for (const auto& c : cases) {
    log_clear();
    pidf::Presence doc;
    EXPECT_EQ(pidf::parse_document(doc, str(c.body)), c.result) << c.name;
    EXPECT_EQ(doc.IsDefined(), c.result) << c.name;
    if (c.log != nullptr) {
      EXPECT_TRUE(logged(c.log)) << c.name;
    }
  }
  log_set_level(level);

  pidf::Presence twice;
  ASSERT_EQ(pidf::parse_document(twice, str(kMinimal)), 1);
  EXPECT_EQ(pidf::parse_document(twice, str(kMinimal)), 0);
  EXPECT_EQ(twice.IsDefined(), 0);
}

TEST(PidfElements, ValueElementsAndTextEscapes) {
  pidf::Basic basic;
  parsed open("<basic>OPEN</basic>");
  EXPECT_EQ(basic.Parse(open.it()), 1);
  basic.SetIndent(3);
  EXPECT_EQ(basic.Serialize().view(), "\r\n      <basic>OPEN</basic>");
  EXPECT_EQ(basic.Parse(open.it()), 0);  // a second element of that name

  pidf::Basic other;
  parsed wrong("<status x=\"1\">open</status>");
  EXPECT_EQ(other.Parse(wrong.it()), 0);
  EXPECT_EQ(other.GetText().view(), "");

  struct {
    const char* before;
    bool set_true;
    const char* after;
  } booleans[] = {{"0", true, "1"}, {"false", true, "true"}, {"", false, "false"}, {"1", false, "0"}};
  for (const auto& b : booleans) {
    pidf::RetransmissionAllowed r;
    r.SetText(str(b.before));
    if (b.set_true) {
      r.SetTrue();
    } else {
      r.SetFalse();
    }
    EXPECT_EQ(r.GetText().view(), b.after) << b.before;
    EXPECT_EQ(r.IsDefined(), 1);
  }

  pidf::Base plain(str("method"));
  plain.SetText(str("a<b"));
  plain.SetIndent(2);
  EXPECT_EQ(plain.Serialize().view(), "\r\n    <method>a&lt;b</method>");
  EXPECT_EQ(plain.GetText().view(), "a<b");

  pidf::MsftE911PidfExtn e911;
  e911.DeclareNamespace(str());
  e911.conference_uri().SetText(str("sip:a@b"));
  e911.location_policy_tag_id().SetText(str("x"));
  e911.SetText(str());
  e911.SetIndent(-2);
  EXPECT_EQ(e911.Serialize().view(),
            "\r\n<msftE911PidfExtn xmlns=\"urn:schema:Rtc.LIS.msftE911PidfExtn.2008\">\r\n"
            "  <ConferenceUri>sip:a@b</ConferenceUri>\r\n"
            "  <LocationPolicyTagID xmlns=\"urn:schema:Rtc.Lis.LocationPolicyTagID.2008\">x</LocationPolicyTagID>\r\n"
            "</msftE911PidfExtn>");
  pidf::Geopriv g;
  g.DeclareNamespace(str("gp"));
  g.SetText(str());
  EXPECT_EQ(g.Serialize().view(), "\r\n<geopriv xmlns:gp=\"urn:ietf:params:xml:ns:pidf:geopriv10\"></geopriv>");
}

TEST(PidfElements, CivicAddressDisplayText) {
  pidf::CivicAddress a;
  parsed civic(
      "<civicAddress><NAM>Acme</NAM><RD>Main</RD><STS>St</STS><A3>Springfield</A3><A1>IL</A1><PC>62701</PC>"
      "<country>US</country><LOC>&amp;</LOC></civicAddress>");
  ASSERT_EQ(a.Parse(civic.it()), 1);
  struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"{nam}", "Acme"},
      {"{XYZ}", ""},
      {"{NAM", "NAM"},
      {"\\{NAM\\}", "{NAM}"},
      {"x\\", "x\\"},
      {"\\t", "\\t"},
      {"a\\\\b", "a\\b"},
      {"{LOC}", "&"},
      {"{NAM}\\n{LOC}\\n{HNO}{HNS} {PRD} {RD} {STS} {POD}\\n{A3}, {A1} {PC}\\n{country}",
       "Acme\n&\n  Main St \nSpringfield, IL 62701\nUS"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.GenerateDisplayString(str(c.format)).view(), c.text) << c.format;
}
