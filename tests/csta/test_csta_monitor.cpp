// The request entry: plain and SOAP-wrapped requests and their answers,
// the refusals, and the monitors' lifetime.

#include "csta_fixture.h"

namespace {

const char kNs[] = "http://www.ecma-international.org/standards/ecma-323/csta/ed5";
const char kSoap11[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kSoap12[] = "http://www.w3.org/2003/05/soap-envelope";

str make_call_element(const char* prefix, const char* extra = "") {
  const str p = prefix[0] == 0 ? str() : str(prefix) + str(":");
  const str declaration = prefix[0] == 0 ? str("xmlns=\"") : str("xmlns:") + str(prefix) + str("=\"");
  return str("<") + p + str("MakeCall ") + declaration + str(kNs) + str("\"><") + p +
         str("callingDevice>sip:100@pbx.example.com</") + p + str("callingDevice><") + p +
         str("calledDirectoryNumber>300</") + p + str("calledDirectoryNumber>") + str(extra) + str("</") + p +
         str("MakeCall>");
}

str envelope(const char* soap_ns, const str& body, const char* header = "") {
  return str("<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"") + str(soap_ns) + str("\"><env:Header>") +
         str(header) + str("</env:Header><env:Body>") + body + str("</env:Body></env:Envelope>");
}

}  // namespace

TEST_F(csta_test, PlainRequestGetsAPlainAnswer) {
  const str answer = request(plain(make_call_element("").c_str()));
  EXPECT_TRUE(answer.starts_with(str("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MakeCallResponse xmlns=\""), true));
  EXPECT_FALSE(answer.contains(str("csta:"), true));
  EXPECT_EQ(flatten_xml(answer),
            "MakeCallResponse/callingDevice/callID=20\nMakeCallResponse/callingDevice/deviceID=sip:100@pbx.example.com\n");
  EXPECT_EQ(host.take_log(), "start_call 300 sip:100@pbx.example.com 3\n");
}

TEST_F(csta_test, Soap12RequestWithHeadersAndPrefix) {
  const str answer = request(envelope(kSoap12, make_call_element("csta"),
                                      "<a:One xmlns:a=\"urn:a\">1</a:One><a:Two xmlns:a=\"urn:a\">2</a:Two>"));
  xml_tree doc(answer, true);
  EXPECT_EQ(doc.GetTagName(), "SOAP-ENV:Envelope");
  EXPECT_EQ(doc.GetAttribute(str("xmlns:SOAP-ENV")), kSoap12);
  const xml_tree header = doc.GetChild(str("SOAP-ENV:Header"));
  ASSERT_EQ(header.ChildCount(), 2);
  EXPECT_EQ(header.GetChild(str("a:Two")).GetText(), "2");
  const xml_tree response = doc.GetChild(str("SOAP-ENV:Body")).GetChild(str("csta:MakeCallResponse"));
  ASSERT_TRUE(response.IsValid());
  EXPECT_EQ(response.GetAttribute(str("xmlns:csta")), kNs);
  EXPECT_FALSE(response.HasAttribute(str("xmlns")));
  EXPECT_EQ(response.GetChild(str("csta:callingDevice")).GetChild(str("csta:callID")).GetText(), "20");
}

TEST_F(csta_test, ErrorsInSoapAreFaults) {
  const struct {
    const char* soap_ns;
    const char* code_path;
    const char* code;
  } versions[] = {{kSoap11, "SOAP-ENV:faultcode", "Client"}, {kSoap12, "SOAP-ENV:Code", "Sender"}};
  for (const auto& v : versions) {
    SCOPED_TRACE(v.code);
    const str answer = request(envelope(v.soap_ns, make_call_element("csta", "<csta:foo/>")));
    EXPECT_TRUE(answer.contains(str("SOAP-ENV:Fault"), true));
    EXPECT_TRUE(answer.contains(str(">CSTA Error<"), true));
    EXPECT_TRUE(answer.contains(str(v.code), true));
    EXPECT_TRUE(answer.contains(str("<csta:CSTAErrorCode xmlns:csta=\"") + str(kNs) + str("\">"), true));
    EXPECT_TRUE(answer.contains(str("<csta:operation>parameterNotSupported</csta:operation>"), true));
  }
  // A Body without a request element.
  const str empty = request(envelope(kSoap11, str()));
  EXPECT_TRUE(empty.contains(str("<csta:operation>serviceNotSupported</csta:operation>"), true));
  EXPECT_EQ(host.take_log(), "");
}

TEST_F(csta_test, RefusedRequestsAnswerErrorsAndRunNothing) {
  log_clear();
  const str untrusted = request(plain(make_call_element("").c_str()), &sink, "7", csta_trust::untrusted);
  EXPECT_EQ(flatten_xml(untrusted), "CSTAErrorCode/operation=securityViolation\n");
  EXPECT_EQ(flatten_xml(request(str("this is no XML"))), "CSTAErrorCode/operation=serviceNotSupported\n");
  EXPECT_EQ(flatten_xml(request(str("<DeflectCall/>"))), "CSTAErrorCode/operation=serviceNotSupported\n");
  csta.set_disabled(true);
  EXPECT_EQ(flatten_xml(request(plain(make_call_element("").c_str()))), "CSTAErrorCode/unspecified=\n");
  EXPECT_EQ(flatten_xml(request(str("<Nonsense/>"))), "CSTAErrorCode/operation=serviceNotSupported\n");
  EXPECT_TRUE(logged("CSTA Request denied cause disabled via setting"));
  EXPECT_EQ(host.take_log(), "");
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(csta_test, MonitorsNeedAnOwnDeviceAndAWayBack) {
  const char* start = "<MonitorStart><monitorObject><deviceObject>%S</deviceObject></monitorObject></MonitorStart>";
  EXPECT_EQ(flatten_xml(request(str::format(start, "sip:999@pbx.example.com"), &sink, "7")),
            "CSTAErrorCode/operation=invalidCallingDeviceID\n");
  // Over HTTP no event could ever reach the application.
  EXPECT_EQ(flatten_xml(request(str::format(start, "sip:100@pbx.example.com"))),
            "CSTAErrorCode/operation=serviceNotSupported\n");
  EXPECT_EQ(csta.monitors().count(), 0);
  EXPECT_EQ(events.subscription_count(EventMonitor::DialogStateChanged), 0);

  const str first = start_monitor("7");
  const str second = start_monitor("7");
  start_monitor("8");
  EXPECT_EQ(second.to_int(0), first.to_int(0) + 1);
  EXPECT_EQ(csta.monitors().count(), 3);
  EXPECT_EQ(events.subscription_count(EventMonitor::DialogStateChanged), 1);
  EXPECT_EQ(events.subscription_count(EventMonitor::NumberEntryStarted), 1);

  // The dialog's end takes every monitor started on it; other dialogs and
  // other dialog states change nothing.
  events.Notify(EventMonitor::DialogStateChanged, 4, str("7"));
  EXPECT_EQ(csta.monitors().count(), 3);
  events.Notify(EventMonitor::DialogStateChanged, 5, str("7"));
  EXPECT_EQ(csta.monitors().count(), 1);
  events.Notify(EventMonitor::DialogStateChanged, 5, str("8"));
  EXPECT_EQ(csta.monitors().count(), 0);
  EXPECT_EQ(events.subscription_count(EventMonitor::DialogStateChanged), 0);
  EXPECT_EQ(events.subscription_count(EventMonitor::NumberEntryStarted), 0);
  EXPECT_GT(start_monitor("9").to_int(0), second.to_int(0));
  EXPECT_EQ(events.subscription_count(EventMonitor::DialogStateChanged), 1);
}

TEST_F(csta_test, MonitorsAreCapped) {
  for (int i = 0; i < csta_monitor_table::kMaxMonitors; ++i) ASSERT_FALSE(start_monitor("7").empty());
  const str answer = request(str("<MonitorStart><monitorObject><deviceObject>sip:100@pbx.example.com"
                                 "</deviceObject></monitorObject></MonitorStart>"),
                             &sink, "8");
  EXPECT_EQ(flatten_xml(answer), "CSTAErrorCode/systemResourceAvailibility=OverallMonitorLimitExceeded\n");
  EXPECT_EQ(csta.monitors().count(), csta_monitor_table::kMaxMonitors);
}

TEST_F(csta_test, ARebuiltPhoneStartsWithoutMonitorsButIdsCountOn) {
  const str before = start_monitor("7");
  host.add(7, kRinging);
  set_state(7, kRinging);
  ASSERT_NE(csta.event_reporting().details(str("7")), nullptr);
  {
    EventMonitor new_events;
    CstaMonitor rebuilt(control, new_events, devices, store);
    rebuilt.set_disabled(false);
    EXPECT_EQ(rebuilt.monitors().count(), 0);
    EXPECT_EQ(rebuilt.event_reporting().details_count(), 0);
    EXPECT_TRUE(rebuilt.connection_ids.empty());
    const str answer = rebuilt.handle_request(str("<MonitorStart><monitorObject><deviceObject>sip:100@pbx.example.com"
                                                  "</deviceObject></monitorObject></MonitorStart>"),
                                              &sink, str("7"), csta_trust::trusted);
    EXPECT_GT(xml_tree(answer, true).GetChild(str("monitorCrossRefID")).GetText().to_int(0), before.to_int(0));
    EXPECT_EQ(new_events.subscription_count(EventMonitor::CallStateChanged), 1);
  }
  // A monitor gone takes its subscriptions along.
  EventMonitor other;
  { CstaMonitor gone(control, other, devices, store); }
  for (int c = 0; c < EventMonitor::kClasses; ++c) EXPECT_EQ(other.subscription_count(c), 0);
}

TEST_F(csta_test, SwitchingFunctionDevices) {
  host.address[2] = "a&b@pbx.example.com";
  const str over_http = request(str("<GetSwitchingFunctionDevices/>"));
  const str id = xml_tree(over_http, true).GetChild(str("serviceCrossRefID")).GetText();
  ASSERT_TRUE(id.starts_with(str("GSFD"), true));
  // The device list follows the answer element, escaped.
  EXPECT_EQ(flatten_xml(over_http),
            str("GetSwitchingFunctionDevicesResponse/serviceCrossRefID=") + id + str("\n") +
                str("SwitchingFunctionDevices/serviceCrossRefID=") + id + str("\n") +
                str("SwitchingFunctionDevices/lastSegment=true\n"
                    "SwitchingFunctionDevices/deviceList/device/deviceID=100@pbx.example.com\n"
                    "SwitchingFunctionDevices/deviceList/device/deviceID=a&b@pbx.example.com\n"));
  EXPECT_TRUE(over_http.contains(str("<deviceID>a&amp;b@pbx.example.com</deviceID>"), true));

  // Over SIP the list leaves first, through the reply sink.
  const str over_sip = request(str("<GetSwitchingFunctionDevices/>"), &sink, "7");
  const str next = xml_tree(over_sip, true).GetChild(str("serviceCrossRefID")).GetText();
  EXPECT_EQ(next.substr(4).to_int(0), id.substr(4).to_int(0) + 1);
  EXPECT_FALSE(over_sip.contains(str("deviceList"), true));
  ASSERT_EQ(sink.sent.count(), 1);
  const str& sent = sink.sent.front();
  EXPECT_TRUE(sent.starts_with(str("7: <?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SwitchingFunctionDevices xmlns=\""),
                               true));
  EXPECT_TRUE(sent.contains(str("<serviceCrossRefID>") + next + str("</serviceCrossRefID>"), true));

  host.active[1] = host.active[2] = false;
  EXPECT_TRUE(request(str("<GetSwitchingFunctionDevices/>")).contains(str("<deviceList/>"), true));
}
