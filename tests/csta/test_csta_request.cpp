// Request elements of real ECMA-323 documents into request records, and
// the refusals of the parser.

#include "csta_fixture.h"
#include "csta/csta_request.h"

namespace {

struct parsed {
  int service;
  CstaServiceData data;
};

parsed parse(const char* text) {
  parsed p;
  p.service = csta_parse_service_request(xml_tree(str(text), true), p.data);
  return p;
}

}  // namespace

TEST(csta_request, ParametersInTableOrder) {
  log_set_stderr(false);
  parsed p = parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<MakeCall xmlns=\"http://www.ecma-international.org/standards/ecma-323/csta/ed5\">\n"
      "  <callingDevice typeOfNumber=\"dialingNumber\">sip:100@pbx.example.com</callingDevice>\n"
      "  <calledDirectoryNumber>sip:300@far.example.com?x=a&amp;b</calledDirectoryNumber>\n"
      "  <autoOriginate>doNotPrompt</autoOriginate>\n"
      "</MakeCall>");
  ASSERT_EQ(p.service, CstaService::MakeCall);
  EXPECT_EQ(p.data.devices, (list<str>{"sip:100@pbx.example.com", "sip:300@far.example.com?x=a&b", "doNotPrompt"}));
  EXPECT_EQ(p.data.cause, 114);
  EXPECT_FALSE(p.data.failed());

  // Names are matched without regard to case; absent text parameters still
  // take their place.
  p = parse("<makecall><CALLINGDEVICE>a</CALLINGDEVICE><calledDirectoryNumber>b</calledDirectoryNumber>"
            "<reason>busy</reason></makecall>");
  ASSERT_EQ(p.service, CstaService::MakeCall);
  EXPECT_EQ(p.data.devices, (list<str>{"a", "b", ""}));
  EXPECT_EQ(p.data.cause, 14);

  p = parse("<ConferenceCall><heldCall><callID>7</callID><deviceID>sip:100@pbx</deviceID></heldCall>"
            "<activeCall><deviceID>d</deviceID><callID>9</callID></activeCall></ConferenceCall>");
  ASSERT_EQ(p.service, CstaService::ConferenceCall);
  ASSERT_EQ(p.data.connections.count(), 2);
  EXPECT_EQ(p.data.connections.front().call_id, "7");
  EXPECT_EQ(p.data.connections.front().device_id, "sip:100@pbx");
  EXPECT_EQ(p.data.connections.back().call_id, "9");

  // A connection given as text only has an empty call id; a second element
  // of the same name is not unknown, the first one counts.
  p = parse("<AnswerCall><callToBeAnswered>7</callToBeAnswered><callToBeAnswered><callID>9</callID>"
            "</callToBeAnswered></AnswerCall>");
  ASSERT_EQ(p.service, CstaService::AnswerCall);
  EXPECT_EQ(p.data.connections.front().call_id, "");

  p = parse("<ClearConnection><connectionToBeCleared><callID>7</callID></connectionToBeCleared>"
            "<reason>nonsense</reason></ClearConnection>");
  ASSERT_EQ(p.service, CstaService::ClearConnection);
  EXPECT_EQ(p.data.cause, 114);
  EXPECT_EQ(parse("<RequestSystemStatus/>").service, CstaService::RequestSystemStatus);
  EXPECT_EQ(parse("<MonitorStart><monitorObject><deviceObject>sip:100@pbx</deviceObject></monitorObject>"
                  "<monitorType>device</monitorType></MonitorStart>")
                .data.devices,
            (list<str>{"sip:100@pbx", "device"}));
}

TEST(csta_request, RefusalsInCheckOrder) {
  log_set_stderr(false);
  const struct {
    const char* text;
    int error_value;
    const char* log_line;
  } cases[] = {
      {"<ServiceUnknown/>", 152, nullptr},
      {"<DeflectCall><callToBeDiverted/></DeflectCall>", 152, nullptr},
      {"<MonitorStart><monitorObject/></MonitorStart>", 0, "missing this parameter: monitorObject/deviceObject"},
      {"<GenerateDigits><charactersToSend>1</charactersToSend></GenerateDigits>", 0,
       "missing this parameter: connectionToSendDigits"},
      {"<MakeCall><callingDevice>a</callingDevice><calledDirectoryNumber>b</calledDirectoryNumber><foo/></MakeCall>",
       86, "discarded service 'MakeCall' cause it contained an unknown parameter"},
      {"<HoldCall><callToBeHeld><callID>1</callID><foo>x</foo></callToBeHeld></HoldCall>", 86,
       "found unknown parameter: 'callToBeHeld'"},
      {"<GetSwitchingFunctionDevices><requestedDeviceID>x</requestedDeviceID></GetSwitchingFunctionDevices>", 86,
       nullptr},
      {"<RequestSystemStatus><x/></RequestSystemStatus>", 86, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    log_clear();
    parsed p = parse(c.text);
    EXPECT_EQ(p.service, CstaService::ServiceUnknown);
    EXPECT_EQ(p.data.error_category, CstaCategory::Operation);
    EXPECT_EQ(p.data.error_value, c.error_value);
    EXPECT_TRUE(p.data.devices.empty());
    EXPECT_TRUE(p.data.connections.empty());
    if (c.log_line != nullptr) {
      EXPECT_TRUE(logged(c.log_line));
    }
  }
}
