// CSTA requests over SOAP posted to the page "csta".

#include "web_fixture.h"
#include "webserver/web_forms.h"

namespace {

// Only the prefix varies, while the namespace stays the same, so a test can tell whether the
// prefix alone decides who answers.
std::string envelope(const std::string& body, const char* prefix = "SOAP-ENV") {
  return std::string("<?xml version=\"1.0\"?><") + prefix + ":Envelope xmlns:" + prefix +
         "=\"http://www.w3.org/2003/05/soap-envelope\"><" + prefix + ":Body>" + body + "</" + prefix +
         ":Body></" + prefix + ":Envelope>";
}

// Returns "none" when the reply has no operation element and an empty string when the element is
// there but empty; the tables below rely on that difference. The 16 skipped characters are the
// length of the opening tag.
std::string operation_of(const std::string& reply) {
  size_t at = reply.find("<csta:operation>");
  if (at == std::string::npos) return "none";
  at += 16;
  return reply.substr(at, reply.find("</csta:operation>") - at);
}

}  // namespace

class csta_test : public web_test {
 protected:
  // The password has to match the login that csta() sends.
  void SetUp() override {
    web_test::SetUp();
    set().set_value(sid::admin_mode_password, str("Admin42"));
    listen();
  }
  // Posts the body as the administrator. The session's tag travels in the query because the body
  // is the XML document itself; with tagged false it is left out to provoke the refusal.
  std::string csta(const std::string& body, bool tagged = true) {
    const std::string target = tagged ? "/csta?hidden_tag=" + std::string(web().form_tag(2).c_str()) : "/csta";
    return get("POST " + target + " HTTP/1.0\r\n" + basic("diredover:Admin42") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
};

// The order of the requests is the point of this test: the same GetId document is posted before
// and after the first accepted envelope and gets different answers.
TEST_F(csta_test, SoapCommandsAreAnsweredHereOnceAnEnvelopeWasSeen) {
  const std::string get_id = "<csta:GetId xmlns:csta=\"urn:x\"/>";
  // Before any envelope a plain document goes to the CSTA monitor.
  std::string r = csta(get_id);
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_EQ(body_of(r).find("Response"), std::string::npos);
  // The tag is needed here too.
  EXPECT_EQ(status_of(csta(envelope(get_id), false)), "HTTP/1.1 403 Forbidden");
  // A refused tag leaves this flag at 1, so it is cleared before the next request.
  web().reauth_required = 0;
  r = csta(envelope(get_id));
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_EQ(header_of(r, "Content-Type"), "text/xml");
  EXPECT_NE(body_of(r).find("<csta:SingleStepTransferCallResponse>"), std::string::npos);
  // The reply declares another SOAP namespace than the request did, so the envelope is not simply
  // echoed.
  EXPECT_NE(body_of(r).find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""), std::string::npos);
  // Now a plain GetId is answered here as well.
  EXPECT_NE(body_of(csta(get_id)).find("SingleStepTransferCallResponse"), std::string::npos);

  // The prefixes csta: and ns12: are both five characters long, so either leaves ClearCall, while
  // the bare name ClearCall shrinks to Call. An operation of "none" expects no such element in the
  // reply.
  struct {
    const char* legacy;
    std::string body;
    const char* status;
    const char* operation;
  } cases[] = {
      // The six older commands only with csta_legacy_control exactly "0";
      // otherwise the CSTA monitor answers (here: a mandatory parameter is
      // missing).
      {"3", envelope("<csta:AnswerCall/>"), "HTTP/1.1 500 Internal Server Error", "generic"},
      {"00", envelope("<csta:AnswerCall/>"), "HTTP/1.1 500 Internal Server Error", "generic"},
      {"0", envelope("<csta:AnswerCall/>"), "HTTP/1.1 500 Internal Server Error", ""},
      // Names lose five characters whatever they are; the CSTA monitor
      // knows no ClearCall.
      {"3", envelope("<ClearCall><callToBeCleared>1</callToBeCleared></ClearCall>"),
       "HTTP/1.1 500 Internal Server Error", "serviceNotSupported"},
      {"3", envelope("<ns12:ClearCall/>"), "HTTP/1.1 500 Internal Server Error", ""},
      // An envelope of another prefix goes to the CSTA monitor, which knows no GetId.
      {"3", envelope("<csta:GetId/>", "soapenv"), "HTTP/1.1 500 Internal Server Error", "serviceNotSupported"},
      {"3", envelope("<csta:XmlPush><csta:document>&lt;x/&gt;</csta:document></csta:XmlPush>"),
       "HTTP/1.1 500 Internal Server Error", "Invalid XMLDocument"},
      {"3", envelope("<csta:XmlPush><csta:document>\"&lt;x/&gt;\"</csta:document></csta:XmlPush>"),
       "HTTP/1.1 200 Ok", "none"},
      {"3", envelope("<csta:GetSettings/>"), "HTTP/1.1 200 Ok", "none"},
  };
  // The rows rely on the envelope accepted above, and the legacy setting is written anew for each.
  for (const auto& c : cases) {
    set().set_value(sid::csta_legacy_control, str(c.legacy));
    r = csta(c.body);
    EXPECT_EQ(status_of(r), c.status) << c.body;
    EXPECT_EQ(operation_of(body_of(r)), c.operation) << c.body;
  }
}

TEST_F(csta_test, SetSettingsWritesOnlyTheActionUrls) {
  csta(envelope("<csta:GetId/>"));
  // An element other than a Setting makes the reply an error but does not stop the ones after it:
  // action_hold is still written, with %3F and %3D decoded to ? and =.
  std::string r = csta(envelope(
      "<csta:SetSettings><csta:Other/><csta:Setting><csta:name>action_hold</csta:name>"
      "<csta:value>http://h/%3Fa%3D1</csta:value></csta:Setting></csta:SetSettings>"));
  EXPECT_EQ(operation_of(body_of(r)), "Invalid Setting");
  EXPECT_EQ(set().get_value(sid::action_hold), str("http://h/?a=1"));
  // A setting name that is not allowed ends the work at once, so action_unhold, which comes
  // second, stays empty.
  r = csta(envelope(
      "<csta:SetSettings><csta:Setting><csta:name>action_setup_url</csta:name><csta:value>x</csta:value>"
      "</csta:Setting><csta:Setting><csta:name>action_unhold</csta:name><csta:value>y</csta:value>"
      "</csta:Setting></csta:SetSettings>"));
  EXPECT_EQ(operation_of(body_of(r)), "Invalid Setting");
  EXPECT_EQ(set().get_value(sid::action_unhold), str(""));
  // The same action_unhold on its own is stored, which shows that the refused name before it was
  // what kept it out.
  r = csta(envelope("<csta:SetSettings><csta:Setting><csta:name>action_unhold</csta:name><csta:value>y"
                    "</csta:value></csta:Setting></csta:SetSettings>"));
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_NE(body_of(r).find("<csta:SetSettingsResponse></csta:SetSettingsResponse>"), std::string::npos);
  EXPECT_EQ(set().get_value(sid::action_unhold), str("y"));
}

TEST(csta_soap, ParametersMatchByTheEndOfTheirName) {
  // Both element names end in callToBeHeld. The first match wins, giving 1&2 with the entity
  // decoded, and not 3.
  const str text(" <csta:callToBeHeld>1&amp;2</csta:callToBeHeld>\r\n<xcallToBeHeld>3</xcallToBeHeld>");
  EXPECT_EQ(csta_soap_parameter(str("callToBeHeld"), text), str("1&2"));
  // A parameter that does not occur gives an empty string, as do an empty document and a
  // self-closed Body.
  EXPECT_EQ(csta_soap_parameter(str("activeCall"), text), str(""));
  EXPECT_EQ(csta_soap_body(str("")), str(""));
  EXPECT_EQ(csta_soap_body(str("<SOAP-ENV:Envelope><SOAP-ENV:Header/><SOAP-ENV:Body/></SOAP-ENV:Envelope>")), str(""));
}
