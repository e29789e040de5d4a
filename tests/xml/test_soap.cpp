/*
 * Checks two SOAP envelope classes against literal XML. soap_envelope builds messages from a body
 * string plus added headers and reads received text back through Parse, while soap_xml holds an
 * envelope as an xml_tree, completes received trees and writes faults. The tests compare exact
 * bytes, so a change in line ends or indentation fails them, and much of the output is also
 * checked for well-formedness or parsed again.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/soap.h"
#include "xml_test_util.h"

namespace {

TEST(SoapEnvelope, WrittenPartsAndHeaders) {
  soap_envelope plain(str("<cwmp:InformResponse><MaxEnvelopes>1</MaxEnvelopes></cwmp:InformResponse>\n"), 0);
  str whole = plain.ToString(0);
  // ToString(1) is the text in front of the body, ToString(2) the text behind it and ToString(0)
  // the whole. GetBody of a built envelope holds the bare content without Body tags.
  EXPECT_EQ((plain.ToString(1) + plain.GetBody() + plain.ToString(2)).view(), whole.view());
  EXPECT_EQ(whole.find(str("Header")), -1);
  EXPECT_TRUE(whole.starts_with(str("<soap-env:Envelope \n\txmlns:soap-env=\"http://schemas.xmlsoap.org/soap/envelope/\""), true));
  EXPECT_TRUE(whole.ends_with(str("</soap-env:Body>\n</soap-env:Envelope>\r\n"), true));
  EXPECT_WELL_FORMED(whole);

  soap_envelope with_id(1);
  with_id.AddHeader(soap_header(str("ID"), str("100"), 1));
  with_id.AddHeader(soap_header(str("HoldRequests"), str("0"), 0));
  str text = with_id.ToString(1);
  // Part 1 ends with the opening Body tag, so the substring from Header stops there. The third
  // soap_header argument becomes the mustUnderstand value, and the writer adds the cwmp prefix.
  // Header lines end in CR LF, the tags around them in a bare LF.
  EXPECT_EQ(text.substr(text.find(str("<soap-env:Header>"), true)).view(),
            "<soap-env:Header>\n"
            "<cwmp:ID soap-env:mustUnderstand=\"1\">100</cwmp:ID>\r\n"
            "<cwmp:HoldRequests soap-env:mustUnderstand=\"0\">0</cwmp:HoldRequests>\r\n"
            "</soap-env:Header>\n<soap-env:Body>\n");
  EXPECT_EQ(with_id.ToString(2).view(), "</soap-env:Body>\n</soap-env:Envelope>\r\n");
  EXPECT_WELL_FORMED(with_id.ToString(0));
  EXPECT_EQ(with_id.GetEmpty(), 1);
}

// The upper-case prefix differs from the soap-env that the writer puts out, so Parse has to read
// it from the text to find Header and Body.
const char kReboot[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:cwmp=\"urn:dslforum-org:cwmp-1-0\">\n"
    "<SOAP-ENV:Header><cwmp:ID SOAP-ENV:mustUnderstand=\"1\">4711</cwmp:ID></SOAP-ENV:Header>\n"
    "<SOAP-ENV:Body><cwmp:Reboot><CommandKey>key &amp; 1</CommandKey></cwmp:Reboot></SOAP-ENV:Body>\n"
    "</SOAP-ENV:Envelope>";

TEST(SoapEnvelope, ParsedPrefixIdAndBody) {
  struct {
    const char* lead;  // what stands in front of the Envelope
  } cases[] = {{"<?xml version=\"1.0\"?>\n"}, {""}, {"\r\n  "}, {"<?xml version=\"1.0\"?>\n<!-- from the ACS -->\n"}};
  for (const auto& c : cases) {
    // Regression: without a declaration the prefix was taken from the
    // second byte on, so leading white space lost Header and Body.
    soap_envelope e = soap_envelope::Parse(str(std::string(c.lead) + kReboot));
    EXPECT_EQ(e.GetPrefix().view(), "SOAP-ENV") << c.lead;
    EXPECT_EQ(e.GetCwmpId().view(), "4711") << c.lead;
    ASSERT_EQ(e.GetHeaders().count(), 1) << c.lead;
    EXPECT_EQ(e.GetHeaders().front().GetName().view(), "ID");
    // A parsed body includes its Body tags, unlike that of a built envelope, and is laid out anew.
    // References stay as written here, while GetTagContent decodes them.
    EXPECT_EQ(e.GetBody().view(),
              "<SOAP-ENV:Body>\r\n  <cwmp:Reboot>\r\n    <CommandKey>key &amp; 1</CommandKey>\r\n"
              "  </cwmp:Reboot>\r\n</SOAP-ENV:Body>")
        << c.lead;
    EXPECT_EQ(e.GetTagContent(str("cwmp:Reboot/CommandKey")).view(), "key & 1");
    EXPECT_EQ(e.GetTagContent(str("Reboot")).view(), "");  // names compare exactly
    EXPECT_EQ(e.GetCommandKey().view(), "");                 // not a direct child of Body
  }

  // Without an ID header the list still has one entry, whose value is empty although the Other
  // element holds 1. CommandKey is a direct child of Body here, so GetCommandKey finds it.
  soap_envelope no_id = soap_envelope::Parse(
      str("<s:Envelope xmlns:s='x'><s:Header><cwmp:Other>1</cwmp:Other></s:Header><s:Body><CommandKey>k</CommandKey></s:Body></s:Envelope>"));
  EXPECT_EQ(no_id.GetPrefix().view(), "s");
  ASSERT_EQ(no_id.GetHeaders().count(), 1);
  EXPECT_EQ(no_id.GetHeaders().front().GetValue().view(), "");
  EXPECT_EQ(no_id.GetCommandKey().view(), "k");

  // Text without an envelope gives the fallback prefix soap and empty results, so a caller cannot
  // tell failure from the prefix alone.
  soap_envelope nothing = soap_envelope::Parse(str("not xml at all"));
  EXPECT_EQ(nothing.GetPrefix().view(), "soap");
  EXPECT_EQ(nothing.GetBody().view(), "");
  EXPECT_EQ(nothing.GetHeaders().count(), 0);
  EXPECT_EQ(nothing.GetTagContent(str("x")).view(), "");

  // What the client writes reads back.
  soap_envelope sent(str("<cwmp:TransferComplete><CommandKey>c</CommandKey></cwmp:TransferComplete>"), 0);
  sent.AddHeader(soap_header(str("ID"), str("7"), 1));
  soap_envelope back = soap_envelope::Parse(sent.ToString(0));
  EXPECT_EQ(back.GetPrefix().view(), "soap-env");
  EXPECT_EQ(back.GetCwmpId().view(), "7");
  EXPECT_EQ(back.GetTagContent(str("cwmp:TransferComplete/CommandKey")).view(), "c");
  soap_envelope copy = back;
  EXPECT_EQ(copy.GetHeaders().count(), 1);
}

xml_tree parsed(const std::string& text) { return xml_tree(str(text), true); }

const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

// soap_xml takes the version from the namespace bound to the envelope prefix and appends a missing
// Header or Body. The prefix soapenv is renamed to SOAP-ENV, but soap-env stays, as FindChild
// ignores case. Invalid are a foreign namespace, an envelope namespace without a prefix, and a
// root that is not an Envelope.
TEST(SoapXml, ReceivedEnvelopes) {
  struct {
    std::string text;
    int valid;
    int version;
    const char* first_child;  // of the envelope after taking it
  } cases[] = {
      {"<SOAP-ENV:Envelope xmlns:SOAP-ENV='" + kSoap12 + "'/>", 1, 102, "SOAP-ENV:Header"},
      {"<soap-env:Envelope xmlns:soap-env='" + kSoap12 + "'><soap-env:Body/></soap-env:Envelope>", 1, 102,
       "soap-env:Body"},
      {"<SOAP-ENV:Envelope xmlns:SOAP-ENV='" + kSoap11 + "'><SOAP-ENV:Body/></SOAP-ENV:Envelope>", 1, 101,
       "SOAP-ENV:Body"},  // the Header goes after the Body
      // Any prefix bound to the envelope namespace is taken.
      {"<soapenv:Envelope xmlns:soapenv='" + kSoap11 + "'><soapenv:Body/></soapenv:Envelope>", 1, 101,
       "SOAP-ENV:Body"},
      {"<s:Envelope xmlns:s='urn:other'><s:Body/></s:Envelope>", 0, -1, "SOAP-ENV:Body"},
      {"<Envelope xmlns='" + kSoap11 + "'><Body/></Envelope>", 0, -1, "Body"},
      {"<SOAP-ENV:Letter xmlns:SOAP-ENV='" + kSoap11 + "'/>", 0, -1, ""},
  };
  for (const auto& c : cases) {
    soap_xml envelope(parsed(c.text));
    EXPECT_EQ(envelope.IsValid(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(envelope.GetVersion(), c.version) << c.text;
      EXPECT_TRUE(envelope.FindChild(str("SOAP-ENV:Header")).valid()) << c.text;
      EXPECT_TRUE(envelope.FindChild(str("SOAP-ENV:Body")).valid()) << c.text;
      EXPECT_WELL_FORMED(envelope.GetTree().ToString(true));
    }
    auto first = envelope.ChildrenBegin();
    // The Letter root has no children, so its iterator is invalid and must not be dereferenced.
    EXPECT_EQ(first.valid() ? first->GetTagName().view() : "", c.first_child) << c.text;
  }
  // Renaming reaches text as well as tags: soapenv:Client inside m:Req becomes SOAP-ENV:Client,
  // since a qualified name in content would otherwise use a prefix that is no longer declared.
  soap_xml renamed(parsed("<soapenv:Envelope xmlns:soapenv='" + kSoap11 +
                          "'><soapenv:Body><m:Req xmlns:m='urn:m'>soapenv:Client</m:Req></soapenv:Body></soapenv:Envelope>"));
  EXPECT_EQ(renamed.GetTree().ToString(false).view(),
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV='" + kSoap11 + "'>\r\n"
            "  <SOAP-ENV:Body>\r\n    <m:Req xmlns:m='urn:m'>SOAP-ENV:Client</m:Req>\r\n  </SOAP-ENV:Body>\r\n"
            "  <SOAP-ENV:Header/>\r\n</SOAP-ENV:Envelope>");
  // Both iterators walk children, so the Header that was added empty gives an invalid one.
  EXPECT_EQ(renamed.BodyBegin()->GetTagName().view(), "m:Req");
  EXPECT_FALSE(renamed.HeaderBegin().valid());
}

TEST(SoapXml, NewEnvelopesAndFaults) {
  xml_tree detail(str("<CSTAErrorCode xmlns=\"urn:csta\"><operation>invalidCallID</operation></CSTAErrorCode>"),
                  false);
  // A new envelope has its Header in front of the Body, unlike a received one that gains its
  // Header later.
  soap_xml v11(101);
  v11.AddFault(2, str("CSTA Error"), detail);
  str written = v11.GetTree().ToString(true);
  EXPECT_EQ(written.view(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kSoap11 + "\">\r\n"
            "  <SOAP-ENV:Header/>\r\n"
            "  <SOAP-ENV:Body>\r\n"
            "    <SOAP-ENV:Fault>\r\n"
            "      <SOAP-ENV:faultcode>Client</SOAP-ENV:faultcode>\r\n"
            "      <SOAP-ENV:faultstring>CSTA Error</SOAP-ENV:faultstring>\r\n"
            "      <SOAP-ENV:detail>\r\n"
            "        <CSTAErrorCode xmlns=\"urn:csta\">\r\n"
            "          <operation>invalidCallID</operation>\r\n"
            "        </CSTAErrorCode>\r\n"
            "      </SOAP-ENV:detail>\r\n"
            "    </SOAP-ENV:Fault>\r\n"
            "  </SOAP-ENV:Body>\r\n"
            "</SOAP-ENV:Envelope>");
  EXPECT_WELL_FORMED(written);

  // The version picks both layout and names: code 2 is Client under 101 but Sender under 102.
  // Version 7 gets the 102 form, and the unknown code 9 becomes Server under 101.
  struct {
    int version;
    int code;
    const char* path;  // where the code name stands
    const char* name;
  } cases[] = {
      {102, 3, "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:Code/SOAP-ENV:Value", "Receiver"},
      {7, 0, "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:Code/SOAP-ENV:Value", "MustUnderstand"},
      {101, 1, "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:faultcode", "VersionMismatch"},
      {102, 2, "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:Code/SOAP-ENV:Value", "Sender"},
      {101, 9, "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:faultcode", "Server"},  // unknown code
  };
  for (const auto& c : cases) {
    soap_xml envelope(c.version);
    envelope.AddFault(c.code, str("bad <input> & more"), xml_tree(str("x"), str()));
    str text = envelope.GetTree().ToString(true);
    EXPECT_WELL_FORMED(text);
    // The prolog must be skipped, as ToString(true) wrote a declaration and the checks need the
    // Envelope as root.
    xml_tree back(text, true);
    EXPECT_EQ(back.GetAttribute(str("xmlns:SOAP-ENV")).view(), c.version == 101 ? kSoap11 : kSoap12);
    EXPECT_EQ(back.Xpath(str(c.path)).GetText().view(), c.name) << c.version << " " << c.code;
    const char* reason = c.version == 101 ? "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:faultstring"
                                          : "/SOAP-ENV:Envelope/SOAP-ENV:Body/SOAP-ENV:Fault/SOAP-ENV:Reason/SOAP-ENV:Text";
    EXPECT_EQ(back.Xpath(str(reason)).GetText().view(), "bad <input> & more");
    const char* holder = c.version == 101 ? "/*/SOAP-ENV:Body/*/SOAP-ENV:detail/x" : "/*/SOAP-ENV:Body/*/SOAP-ENV:Detail/x";
    EXPECT_TRUE(back.Xpath(str(holder)).IsValid()) << c.version;
  }

  soap_xml answer(101);
  xml_tree fragment;
  // A nameless tree with two top elements: AddBody puts a and b into the Body one by one, without
  // a wrapper.
  fragment.SetInnerXml(str("<a/><b/>"));
  answer.AddBody(fragment);
  answer.AddHeader(xml_tree(str("h"), str("1")));
  answer.AddBody(xml_tree());  // invalid: nothing
  // The checks below advance this one iterator, so their order matters: a, then b, then past the
  // end.
  auto body = answer.BodyBegin();
  ASSERT_TRUE(body.valid());
  EXPECT_EQ(body->GetTagName().view(), "a");
  EXPECT_EQ((++body)->GetTagName().view(), "b");
  EXPECT_FALSE((++body).valid());
  EXPECT_EQ(answer.HeaderBegin()->GetText().view(), "1");
}

}  // namespace
