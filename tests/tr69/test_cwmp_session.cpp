// The TR-069 client's sessions with an ACS: Inform, the answers to the
// ACS's requests and the end of a session, over a recording web client.

#include <memory>
#include <string>
#include <vector>

#include "param_fixture.h"
#include "support/logged.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

namespace {

struct sent_request {
  std::string uri, method, body, headers, tag;
  fetch_callback callback = nullptr;
  int timeout = 0;
  bool chunked = false;
  int max_body = 0;
};

struct fake_cwmp_host : cwmp_host {
  settings* set = nullptr;
  std::vector<sent_request> requests;
  std::vector<std::pair<int, std::string>> chunks;
  std::vector<bool> reboots;  // reset flags
  std::vector<std::string> applied;
  bool apply_ok = true;

  settings* store() override { return set; }
  int http_request(const WebUri& uri, const str& method, const str& body, const str& headers, fetch_callback callback,
                   const str& tag, int timeout, bool, bool, bool chunked, int, int max_body) override {
    requests.push_back({uri.ToString().c_str(), method.c_str(), body.c_str(), headers.c_str(), tag.c_str(), callback,
                        timeout, chunked, max_body});
    return static_cast<int>(requests.size());
  }
  void http_chunk(int id, const str& body, int chunk_state) override {
    chunks.push_back({id * 10 + chunk_state, body.c_str()});
  }
  int add_retry_schedule(const str&) override { return 3; }
  void reboot(bool reset) override { reboots.push_back(reset); }
  void provisioning_active() override {}
  void provisioning_done() override {}
  void provisioning_successful(bool) override {}
  bool apply_settings(const str& text) override {
    applied.push_back(text.c_str());
    return apply_ok;
  }
  std::vector<std::string> updates;
  std::vector<std::string> certificates;
  void software_update(const str& url) override { updates.push_back(url.c_str()); }
  void reregister(int) override {}
  void show_xml(const str&) override {}
  void add_certificate(const str& data) override { certificates.push_back(data.c_str()); }
  str log_text() override { return str("line one\nline two\n"); }
};

// The messages the client sends to lid.
struct recording_link : lpcp_link {
  std::vector<std::string> sent;
  int cseq = 1;
  void send(const str& message) override { sent.push_back(message.c_str()); }
  int next_cseq() override { return cseq++; }
};

const char* kMap =
    "string:Device.DeviceInfo.ManufacturerOUI!=02A3C5\n"
    "string:Device.DeviceInfo.ProductClass!=Desk\n"
    "string:Device.DeviceInfo.SoftwareVersion!=1.2.3\n"
    "string:Device.ManagementServer.ParameterKey!=\n"
    "string:Device.ManagementServer.URL={tr69_acs_url}\n"
    "string:Device.ManagementServer.PeriodicInformInterval=600\n"
    "string:Device.Test.Name={phone_name}\n"
    "string:Device.Test.Fixed!=fixed\n"
    "string:Device.Test.Markup=a<b&c\"d\n";

std::string request_envelope(const std::string& id, const std::string& body) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:cwmp=\"urn:dslforum-org:cwmp-1-0\"><SOAP-ENV:Header><cwmp:ID SOAP-ENV:mustUnderstand=\"1\">" +
         id + "</cwmp:ID></SOAP-ENV:Header><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CwmpSessionTest : public ParamMapTest {
 protected:
  void SetUp() override {
    ParamMapTest::SetUp();
    web.set = &set;
    client.params.set_map(str((std::string("header\n") + kMap).c_str()), str(), false);
    set.set_value(sid::tr69_use_acs, str("on"));
    set.set_value(sid::tr69_acs_url, str("http://acs.test:7000/cwmp"));
    set.set_value(sid::tr69_acs_user, str("cpe"));
    set.set_value(sid::tr69_acs_passwd, str("pw"));
    set.set_value(sid::mac, str("0009AB123456"));
  }
  void TearDown() override {
    client.periodic_timer.stop();
    client.reboot_timer.stop();
    client.update_timer.stop();
    client.params.reregister_timer.stop();
    ParamMapTest::TearDown();
  }
  const sent_request& last() { return web.requests.back(); }
  // The ACS answers the last POST.
  void acs(int code, const std::string& body, const std::string& headers = "HTTP/1.1 200 OK\r\n") {
    client.on_response(str(headers.c_str()), code, str(body.c_str()));
  }
  void ask(const std::string& id, const std::string& body) { acs(200, request_envelope(id, body)); }
  // Through the first Inform and its answer to the empty POST.
  void open_session() {
    if (client.initialised)
      client.send_inform(client.device_id());
    else
      client.init();
    acs(200, request_envelope("100", "<cwmp:InformResponse><MaxEnvelopes>1</MaxEnvelopes></cwmp:InformResponse>"),
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n");
  }

  fake_cwmp_host web;
  recording_link lid;
  tr69 client{web, host, lid};
};

TEST_F(CwmpSessionTest, FirstInformCarriesBootEventsDeviceAndParameters) {
  client.init();
  ASSERT_EQ(web.requests.size(), 1u);
  const sent_request& r = last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.uri, "http://cpe:pw@acs.test:7000/cwmp");
  EXPECT_EQ(r.timeout, -3);  // the retry schedule
  ASSERT_TRUE(r.callback);
  EXPECT_TRUE(has(r.headers, "SOAPAction: \"cwmp:Inform\"\r\n"));
  EXPECT_TRUE(has(r.body, "<cwmp:ID soap-env:mustUnderstand=\"1\">100</cwmp:ID>"));
  EXPECT_TRUE(has(r.body, "<DeviceId><Manufacturer>qelt</Manufacturer><OUI>02A3C5</OUI><ProductClass>Desk"
                          "</ProductClass><SerialNumber>123456</SerialNumber></DeviceId>"));
  EXPECT_TRUE(has(r.body, "<Event soap-enc:arrayType=\"cwmp:EventStruct[3]\">\n"
                          "<EventStruct><EventCode>1 BOOT</EventCode><CommandKey></CommandKey></EventStruct>"
                          "<EventStruct><EventCode>0 BOOTSTRAP</EventCode><CommandKey></CommandKey></EventStruct>"
                          "<EventStruct><EventCode>4 VALUE CHANGE</EventCode>"));
  EXPECT_TRUE(has(r.body, "cwmp:ParameterValueStruct[11]"));
  EXPECT_TRUE(has(r.body, "<Name>Device.DeviceInfo.SoftwareVersion</Name><Value xsi:type=\"xsd:string\">1.2.3"));
  EXPECT_TRUE(client.in_session);
  EXPECT_TRUE(client.periodic_timer.armed());

  // While the session is open no second Inform starts.
  client.send_inform(client.device_id());
  EXPECT_EQ(web.requests.size(), 1u);
}

TEST_F(CwmpSessionTest, CookiesAnswersAndEndOfSession) {
  open_session();
  ASSERT_EQ(web.requests.size(), 2u);
  EXPECT_EQ(last().body, "");  // the empty POST
  EXPECT_TRUE(has(last().headers, "SOAPAction:\r\nCookie: a=1;b=2\r\n"));

  acs(200, request_envelope("x1", "<cwmp:GetRPCMethods/>"), "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: a=3\r\n");
  EXPECT_TRUE(has(last().headers, "Cookie: a=1;b=2;a=3\r\n"));
  EXPECT_TRUE(has(last().body, "<cwmp:ID soap-env:mustUnderstand=\"1\">x1</cwmp:ID>"));
  EXPECT_TRUE(has(last().body, "xsd:string[22]\">\n<string>X_Qelt_Minibrowser</string>"));

  // A connection request during the session waits for its end.
  client.request_session();
  EXPECT_EQ(web.requests.size(), 3u);
  acs(204, "");
  EXPECT_TRUE(client.cookies.empty());
  ASSERT_EQ(web.requests.size(), 4u);
  EXPECT_TRUE(has(last().body, "<EventCode>6 CONNECTION REQUEST</EventCode>"));
  EXPECT_FALSE(has(last().body, "1 BOOT"));
  EXPECT_FALSE(has(last().headers, "Cookie"));
  EXPECT_EQ(S(set.get_value(sid::tr69_bootstrap)), "on");  // only the ACS switches it off
}

TEST_F(CwmpSessionTest, RequestsAnsweredByMethodName) {
  open_session();
  const struct {
    const char* body;
    const char* answer;
  } cases[] = {
      {"<ns:GetParameterValues xmlns:ns=\"urn:dslforum-org:cwmp-1-0\"><ParameterNames><string>Device.Test.Name"
       "</string></ParameterNames></ns:GetParameterValues>",
       "<FaultCode>9000</FaultCode>"},
      {"<cwmp:Inform></cwmp:Inform>", "<FaultCode>9000</FaultCode>"},
      {"<cwmp:X_Qelt_Customize/>", "<FaultCode>9000</FaultCode>"},
      {"<cwmp:GetParameterValues><ParameterNames><string>Device.Test.Markup</string></ParameterNames>"
       "</cwmp:GetParameterValues>",
       "<Name>Device.Test.Markup</Name><Value xsi:type=\"xsd:string\">a&lt;b&amp;c&quot;d</Value>"},
      {"<cwmp:GetParameterValues><ParameterNames><string>Device.Test.Fixed</string><string>Device.</string>"
       "</ParameterNames></cwmp:GetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:GetParameterValues><ParameterNames><string>Device.Nope</string></ParameterNames>"
       "</cwmp:GetParameterValues>",
       "<FaultCode>9005</FaultCode>"},
      {"<cwmp:GetParameterValues><ParameterNames><xsd:string>Device.Test.Fixed</xsd:string></ParameterNames>"
       "</cwmp:GetParameterValues>",
       "<ParameterList></ParameterList>"},
      {"<cwmp:GetParameterNames><ParameterPath>Device.Test.</ParameterPath><NextLevel>1</NextLevel>"
       "</cwmp:GetParameterNames>",
       "<Name>Device.Test.Fixed</Name><Writable>false</Writable>"},
      {"<cwmp:GetParameterNames><ParameterPath>Device.Gone.</ParameterPath></cwmp:GetParameterNames>",
       "<FaultCode>9005</FaultCode>"},
      {"<cwmp:AddObject><ParameterKey>k</ParameterKey></cwmp:AddObject>", "<FaultCode>9003</FaultCode>"},
      {"<cwmp:DeleteObject><ObjectName>Device.Line.7.</ObjectName></cwmp:DeleteObject>",
       "<cwmp:DeleteObjectResponse><Status>0</Status>"},
      {"<cwmp:X_02A3C5_GetDownloadTypes/>",
       "<cwmp:X_02A3C5_GetDownloadTypesResponse><string>Firmware</string>\n<string>Configuration</string>\n"},
      {"<cwmp:X_Qelt_GetWebContent><URL>http://elsewhere.test/x</URL></cwmp:X_Qelt_GetWebContent>",
       "<FaultCode>9003</FaultCode>"},
      {"<cwmp:Upload><FileType>9 Nothing</FileType><URL>http://acs.test/up</URL></cwmp:Upload>",
       "<FaultCode>9003</FaultCode>"},
      {"<cwmp:Upload><URL>http://acs.test/up</URL></cwmp:Upload>", "<FaultCode>9011</FaultCode>"},
  };
  for (const auto& c : cases) {
    const size_t before = web.requests.size();
    ask("r", c.body);
    ASSERT_EQ(web.requests.size(), before + 1) << c.body;
    EXPECT_TRUE(has(last().body, c.answer)) << c.body << "\n" << last().body;
  }
  EXPECT_EQ(S(set.get_value(sid::tr69_bootstrap)), "off");  // AddObject, even when refused
}

TEST_F(CwmpSessionTest, AcsFaultEndsTheSessionWithoutAnswer) {
  open_session();
  ask("f", "<SOAP-ENV:Fault><faultcode>Client</faultcode></SOAP-ENV:Fault>");
  EXPECT_EQ(web.requests.size(), 2u);
  EXPECT_FALSE(client.in_session);
  // A value that merely mentions the word is no Fault.
  open_session();
  ask("g", "<cwmp:SetParameterValues><ParameterList><ParameterValueStruct><Name>Device.Test.Name</Name>"
           "<Value>Fault line</Value></ParameterValueStruct></ParameterList></cwmp:SetParameterValues>");
  EXPECT_TRUE(has(last().body, "<Status>1</Status>"));
}

TEST_F(CwmpSessionTest, SetParameterValuesChecksEverythingFirst) {
  open_session();
  set.set_value(sid::phone_name, str("old"));
  ask("s1", "<cwmp:SetParameterValues><ParameterList>"
            "<ParameterValueStruct><Name>Device.Test.Name</Name><Value>new</Value></ParameterValueStruct>"
            "<ParameterValueStruct><Name>Device.Test.Fixed</Name><Value>x</Value></ParameterValueStruct>"
            "<ParameterValueStruct><Name>Device.No</Name><Value>y</Value></ParameterValueStruct>"
            "</ParameterList><ParameterKey>k1</ParameterKey></cwmp:SetParameterValues>");
  const std::string fault = last().body;
  EXPECT_TRUE(has(fault, "<FaultCode>9003</FaultCode><FaultString>Invalid arguments</FaultString>"
                         "<SetParameterValuesFault><ParameterName>Device.Test.Fixed</ParameterName><FaultCode>9008"));
  EXPECT_TRUE(has(fault, "<ParameterName>Device.No</ParameterName><FaultCode>9005"));
  EXPECT_FALSE(has(fault, "Device.Test.Name"));
  EXPECT_EQ(S(set.get_value(sid::phone_name)), "old");
  EXPECT_TRUE(client.wrong_parameters.empty());

  ask("s2", "<cwmp:SetParameterValues><ParameterList>"
            "<ParameterValueStruct><Name>Device.Test.Name</Name><Value>a &amp; b</Value></ParameterValueStruct>"
            "<ParameterValueStruct><Name>Device.ManagementServer.URL</Name><Value>http://new.test/</Value>"
            "</ParameterValueStruct></ParameterList><ParameterKey>k2</ParameterKey></cwmp:SetParameterValues>");
  EXPECT_TRUE(has(last().body, "<cwmp:SetParameterValuesResponse><Status>1</Status>"));
  // The answer went to the old ACS; the new URL is in place after it.
  EXPECT_EQ(last().uri, "http://cpe:pw@acs.test:7000/cwmp");
  EXPECT_EQ(S(set.get_value(sid::phone_name)), "a & b");
  EXPECT_EQ(S(set.get_value(sid::tr69_acs_url)), "http://new.test/");
  EXPECT_EQ(S(set.get_value(sid::tr69_bootstrap)), "on");
  EXPECT_EQ(S(client.params.get_parameter_value(str("Device.ManagementServer.ParameterKey"), true)), "k2");
  // The map file is written once the request is done with.
  EXPECT_TRUE(has(file("/qeltconfig/param_map.xml"), "string:Device.ManagementServer.ParameterKey!=k2\n"));
  EXPECT_TRUE(client.inform_now);
  acs(204, "");
  EXPECT_EQ(last().uri, "http://cpe:pw@new.test:80/");
  EXPECT_TRUE(has(last().body, "0 BOOTSTRAP"));
}

TEST_F(CwmpSessionTest, LongPartialPathAnswersAreStreamed) {
  std::string lines;
  for (int i = 1; i <= 300; ++i) lines += "string:Device.Big." + std::to_string(i) + ".V=" + std::string(100, 'v') + "\n";
  lines += "string:Device.Big.301.V={no_such_setting_here}\n";
  client.params.set_map(str((std::string("header\n") + kMap + lines).c_str()), str(), false);
  open_session();
  ask("g1", "<cwmp:GetParameterValues><ParameterNames><string>Device.Big.</string></ParameterNames>"
            "</cwmp:GetParameterValues>");
  const sent_request& first = last();
  EXPECT_TRUE(first.chunked);
  EXPECT_TRUE(has(first.body, "<cwmp:ID soap-env:mustUnderstand=\"1\">g1</cwmp:ID>"));
  EXPECT_TRUE(has(first.body, "<soap-env:Body>\n<cwmp:GetParameterValuesResponse><ParameterList>"));
  ASSERT_GE(web.chunks.size(), 2u);
  const int id = static_cast<int>(web.requests.size());
  for (size_t i = 0; i + 1 < web.chunks.size(); ++i) EXPECT_EQ(web.chunks[i].first, id * 10 + 2);
  EXPECT_EQ(web.chunks.back().first, id * 10 + 3);
  EXPECT_TRUE(has(web.chunks.back().second, "</ParameterList></cwmp:GetParameterValuesResponse></soap-env:Body>"));
  std::string all = first.body;
  for (const auto& c : web.chunks) all += c.second;
  int structs = 0;
  for (size_t at = all.find("<ParameterValueStruct>"); at != std::string::npos;
       at = all.find("<ParameterValueStruct>", at + 1))
    ++structs;
  EXPECT_GE(structs, 300);
  EXPECT_LE(first.body.size(), 21000u);
}

// n copies of `item`, its "#" replaced by the running number.
std::string repeated(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string one = item;
    const size_t at = one.find('#');
    if (at != std::string::npos) one.replace(at, 1, std::to_string(i));
    out += one;
  }
  return out;
}

// A request with more parameters than the client takes, or whose fault
// would be too long, is answered with one short fault 9004 and changes
// nothing; at the bound it is served as ever.
TEST_F(CwmpSessionTest, OversizedRequestsAreRefusedAsResourcesExceeded) {
  const int over = tr69::kMaxParameters + 1;
  std::string big;
  for (int i = 1; i <= over; ++i) big += "string:Device.Big." + std::to_string(i) + ".V=x\n";
  client.params.set_map(str((std::string("header\n") + kMap + big).c_str()), str(), false);
  open_session();
  set.set_value(sid::phone_name, str("old"));
  const std::string name_pair = "<ParameterValueStruct><Name>Device.Test.Name</Name><Value>new</Value>"
                                "</ParameterValueStruct>";
  const std::string long_name(tr69::kMaxFaultBytes / 2, 'n');
  const struct {
    std::string body;
    const char* answer;
  } cases[] = {
      {"<cwmp:SetParameterValues><ParameterList>" + name_pair +
           repeated("<ParameterValueStruct><Name>Device.Test.Fixed</Name><Value>#</Value></ParameterValueStruct>",
                    over - 1) +
           "</ParameterList></cwmp:SetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      // Pairs counted, not structs: one struct may carry them all.
      {"<cwmp:SetParameterValues><ParameterList><ParameterValueStruct>" + repeated("<a>Device.X#</a><b>v</b>", over) +
           "</ParameterValueStruct></ParameterList></cwmp:SetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:SetParameterValues><ParameterList>" +
           repeated("<ParameterValueStruct><Name>Device.No#" + long_name + "</Name><Value>v</Value>"
                    "</ParameterValueStruct>", 3) +
           "</ParameterList></cwmp:SetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:SetParameterValues><ParameterList>" +
           repeated("<ParameterValueStruct><Name>Device.No.#</Name><Value>v</Value></ParameterValueStruct>",
                    tr69::kMaxParameters) +
           "</ParameterList></cwmp:SetParameterValues>",
       "<ParameterName>Device.No.999</ParameterName><FaultCode>9005</FaultCode>"},
      {"<cwmp:GetParameterValues><ParameterNames>" + repeated("<string>Device.Test.Fixed</string>", over) +
           "</ParameterNames></cwmp:GetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      // A partial path counts for the names it stands for.
      {"<cwmp:GetParameterValues><ParameterNames><string>Device.Big.</string></ParameterNames>"
       "</cwmp:GetParameterValues>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:GetParameterAttributes><ParameterNames><string>Device.Test.Fixed</string><string>Device.Big.</string>"
       "</ParameterNames></cwmp:GetParameterAttributes>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:SetParameterAttributes><ParameterList>" +
           repeated("<SetParameterAttributesStruct><Name>Device.Test.Name</Name><NotificationChange>true"
                    "</NotificationChange><Notification>2</Notification></SetParameterAttributesStruct>",
                    over) +
           "</ParameterList></cwmp:SetParameterAttributes>",
       "<FaultCode>9004</FaultCode>"},
      {"<cwmp:X_Qelt_Defaults><ParameterList><ParameterValueStruct>" +
           repeated("<Name>language</Name><Value>#</Value><Perm>RW</Perm>", over) +
           "</ParameterValueStruct></ParameterList></cwmp:X_Qelt_Defaults>",
       "<FaultCode>9004</FaultCode>"},
  };
  for (const auto& c : cases) {
    const size_t before = web.requests.size();
    ask("big", c.body);
    ASSERT_EQ(web.requests.size(), before + 1) << c.body.substr(0, 200);
    EXPECT_TRUE(has(last().body, c.answer)) << c.body.substr(0, 200) << "\n" << last().body.substr(0, 400);
    EXPECT_LE(last().body.size(), static_cast<size_t>(tr69::kMaxFaultBytes));
    EXPECT_FALSE(last().chunked);
  }
  EXPECT_TRUE(web.chunks.empty());
  EXPECT_EQ(S(set.get_value(sid::phone_name)), "old");
  EXPECT_EQ(client.params.get_parameter_modifier(str("Device.Test.Name")), kParamPassive);
  EXPECT_EQ(file("/qeltconfig/defaults.xml"), "");
  EXPECT_TRUE(client.wrong_parameters.empty());
  EXPECT_TRUE(client.in_session);  // the session goes on
}

// Every POST takes the ACS's answer up to its cap; an answer refused at
// the cap ends the session without a word to the ACS.
TEST_F(CwmpSessionTest, AnAnswerOverTheCapEndsTheSession) {
  open_session();
  for (const sent_request& r : web.requests) EXPECT_EQ(r.max_body, tr69::kMaxAcsAnswerBytes);
  const size_t sent = web.requests.size();
  acs(4242, "", "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n");
  EXPECT_EQ(web.requests.size(), sent);
  EXPECT_FALSE(client.in_session);
  EXPECT_TRUE(client.cookies.empty());
  EXPECT_TRUE(logged("The ACS's answer was refused"));
  // The next session starts as ever.
  client.request_session();
  ASSERT_EQ(web.requests.size(), sent + 1);
  EXPECT_TRUE(has(last().body, "<EventCode>6 CONNECTION REQUEST</EventCode>"));
}

TEST_F(CwmpSessionTest, RebootWaitsForTheEndOfTheSession) {
  open_session();
  ask("b1", "<cwmp:Reboot><CommandKey>r</CommandKey></cwmp:Reboot>");
  EXPECT_TRUE(has(last().body, "<cwmp:RebootResponse></cwmp:RebootResponse>"));
  EXPECT_EQ(S(set.get_value(sid::tr69_events)), "20;1");
  EXPECT_TRUE(web.reboots.empty());
  client.request_session();
  const size_t sent = web.requests.size();
  acs(204, "");
  EXPECT_EQ(web.reboots, std::vector<bool>{false});
  EXPECT_EQ(web.requests.size(), sent);  // the queued request is not served
}

TEST_F(CwmpSessionTest, ConfigurationDownloadReportsTheRealOutcome) {
  for (int code : {200, 404}) {
    web.requests.clear();
    client.boot_pending = false;
    open_session();
    ask("d1", "<cwmp:Download><CommandKey>ck</CommandKey><FileType>3 Vendor Configuration File</FileType>"
              "<URL>http://files.test/c.xml</URL><Username>u</Username><Password>secret</Password>"
              "<DelaySeconds>0</DelaySeconds></cwmp:Download>");
    ASSERT_EQ(web.requests.size(), 4u);
    const sent_request fetch = web.requests[2];
    EXPECT_EQ(fetch.method, "GET");
    EXPECT_EQ(fetch.uri, "http://u:secret@files.test:80/c.xml");
    EXPECT_TRUE(has(last().body, "<cwmp:DownloadResponse><Status>1</Status>"));
    acs(204, "");
    EXPECT_FALSE(logged("secret"));

    web.applied.clear();
    fetch.callback(WebUri(str(fetch.uri.c_str())), str(fetch.tag.c_str()), code, str("<settings/>"));
    EXPECT_EQ(web.applied.size(), code == 200 ? 1u : 0u);
    ASSERT_EQ(web.requests.size(), 5u);
    EXPECT_TRUE(has(last().body, "<EventCode>M Download</EventCode><CommandKey>ck</CommandKey></EventStruct>"
                                 "<EventStruct><EventCode>7 TRANSFER COMPLETE</EventCode><CommandKey>ck"));
    acs(200, request_envelope("ir", "<cwmp:InformResponse/>"), "HTTP/1.1 200 OK\r\nSet-Cookie: s=9\r\n");
    EXPECT_TRUE(has(last().headers, "SOAPAction: \"cwmp:TransferComplete\""));
    EXPECT_TRUE(has(last().body, code == 200 ? "<FaultStruct><FaultCode>0</FaultCode>"
                                             : "<FaultStruct><FaultCode>9010</FaultCode><FaultString>Download failure"));
    EXPECT_TRUE(has(last().body, "<cwmp:ID soap-env:mustUnderstand=\"1\">ir</cwmp:ID>"));
    EXPECT_TRUE(set.get_value(sid::tr69_download_status).empty());
    acs(200, request_envelope("tr", "<cwmp:TransferCompleteResponse/>"));
    EXPECT_EQ(last().body, "");
    acs(204, "");
  }
}

TEST_F(CwmpSessionTest, AnAnswerAfterTheClientIsGoneIsDropped) {
  auto other = std::make_unique<tr69>(web, host, lid);
  other->init();
  const fetch_callback answer = last().callback;
  other.reset();
  const size_t before = web.requests.size();
  answer(WebUri(str("http://acs.test:7000/cwmp")), str("HTTP/1.1 200 OK\r\n"), 200,
         str(request_envelope("100", "<cwmp:InformResponse></cwmp:InformResponse>").c_str()));
  EXPECT_EQ(web.requests.size(), before);
}

TEST_F(CwmpSessionTest, WebContentOnlyFromThePhonesOwnServer) {
  open_session();
  set.set_value(sid::http_port, str("8080"));
  ask("w1", "<cwmp:X_Qelt_GetWebContent><URL>/index.htm</URL></cwmp:X_Qelt_GetWebContent>");
  const sent_request fetch = last();
  EXPECT_EQ(fetch.uri, "http://127.0.0.1:8080/index.htm");
  fetch.callback(WebUri(str(fetch.uri.c_str())), str(fetch.tag.c_str()), 200, str("<b>page</b>"));
  EXPECT_TRUE(has(last().body, "<cwmp:ID soap-env:mustUnderstand=\"1\">w1</cwmp:ID>"));
  EXPECT_TRUE(has(last().body, "<cwmp:X_Qelt_GetWebContentResponse>&lt;b&gt;page&lt;/b&gt;</cwmp:"));
  fetch.callback(WebUri(str(fetch.uri.c_str())), str(fetch.tag.c_str()), 404, str());
  EXPECT_TRUE(has(last().body, "<FaultCode>9002</FaultCode>"));
  for (const char* bad : {"//elsewhere.test/x", "@elsewhere.test/", "index.htm"}) {
    const size_t before = web.requests.size();
    ask("w2", std::string("<cwmp:X_Qelt_GetWebContent><URL>") + bad + "</URL></cwmp:X_Qelt_GetWebContent>");
    ASSERT_EQ(web.requests.size(), before + 1);
    EXPECT_TRUE(has(last().body, "<FaultCode>9003</FaultCode>")) << bad;
  }
}

TEST_F(CwmpSessionTest, FailedUploadIsReportedAfterTheSession) {
  open_session();
  ask("u1", "<cwmp:Upload><CommandKey>up</CommandKey><FileType>2 Vendor Log File</FileType>"
            "<URL>http://files.test/log</URL><Username>u</Username><Password>p</Password></cwmp:Upload>");
  const sent_request put = last();
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.body, "line one\nline two\n");
  EXPECT_EQ(put.uri, "http://u:p@files.test:80/log");
  put.callback(WebUri(str(put.uri.c_str())), str(), 500, str());
  EXPECT_TRUE(has(last().body, "<cwmp:ID soap-env:mustUnderstand=\"1\">u1</cwmp:ID>"));
  EXPECT_TRUE(has(last().body, "<cwmp:UploadResponse><Status>1</Status>"));
  acs(204, "");
  EXPECT_TRUE(has(last().body, "<EventCode>M Upload</EventCode>"));
  EXPECT_TRUE(has(last().body, "<EventCode>7 TRANSFER COMPLETE</EventCode>"));
  acs(200, request_envelope("ir", "<cwmp:InformResponse/>"), "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\n");
  EXPECT_TRUE(has(last().body, "<cwmp:TransferComplete><CommandKey>up</CommandKey><FaultStruct><FaultCode>9011"));
  EXPECT_TRUE(client.upload_record.empty());
}

TEST_F(CwmpSessionTest, DeviceRequestsActAtTheEndOfTheSession) {
  open_session();
  set.set_value(sid::xml_notify, str("off"));
  ask("m1", "<cwmp:X_Qelt_Minibrowser>&lt;x/&gt;</cwmp:X_Qelt_Minibrowser>");
  EXPECT_TRUE(has(last().body, "<FaultCode>9001</FaultCode>"));
  ask("a1", "<cwmp:SetParameterAttributes><ParameterList><SetParameterAttributesStruct><Name>Device.Test.Name</Name>"
            "<NotificationChange>true</NotificationChange><Notification>2</Notification>"
            "</SetParameterAttributesStruct></ParameterList></cwmp:SetParameterAttributes>");
  EXPECT_TRUE(has(last().body, "<cwmp:SetParameterAttributesResponse>"));
  EXPECT_EQ(client.params.get_parameter_modifier(str("Device.Test.Name")), kParamActive);
  ask("d1", "<cwmp:X_Qelt_Defaults><ParameterList><ParameterValueStruct><Name>language</Name><Value>a&amp;b</Value>"
            "</ParameterValueStruct><ParameterValueStruct><Name>x y</Name><Value>1</Value></ParameterValueStruct>"
            "</ParameterList></cwmp:X_Qelt_Defaults>");
  EXPECT_TRUE(has(last().body, "<cwmp:X_Qelt_DefaultsResponse><Status>1</Status></cwmp:X_Qelt_DefaultsResponse>"));
  EXPECT_EQ(file("/qeltconfig/defaults.xml"),
            "<settings><phone-settings><language perm=\"RW\">a&amp;b</language></phone-settings></settings>");
  ask("f1", "<cwmp:FactoryReset/>");
  EXPECT_TRUE(has(last().body, "<cwmp:FactoryResetResponse>"));
  EXPECT_TRUE(web.reboots.empty());
  acs(204, "");
  EXPECT_EQ(web.reboots, std::vector<bool>{true});
}

TEST_F(CwmpSessionTest, PeriodicInformWaitsOutAnOpenSession) {
  open_session();
  const size_t sent = web.requests.size();
  clock_advance_ms(600 * 1000);
  timeout::runDue();
  EXPECT_EQ(web.requests.size(), sent);  // cookies: nothing sent
  clock_advance_ms(600 * 1000);
  timeout::runDue();
  EXPECT_EQ(web.requests.size(), sent);  // cookies again: dropped, still nothing
  EXPECT_TRUE(client.cookies.empty());
  EXPECT_FALSE(client.in_session);
  clock_advance_ms(600 * 1000);
  timeout::runDue();
  ASSERT_EQ(web.requests.size(), sent + 1);
  EXPECT_TRUE(has(last().body, "<EventCode>2 PERIODIC</EventCode>"));

  client.trigger_update(2000000);
  EXPECT_TRUE(client.update_timer.armed());
  client.update_timer.stop();
  acs(204, "");
  client.send_inform(client.device_id());
  EXPECT_EQ(web.requests.size(), sent + 1);  // no Inform once an update is due
}

TEST_F(CwmpSessionTest, FirmwareAndCertificateDownloads) {
  open_session();
  ask("fw0", "<cwmp:Download><CommandKey>f0</CommandKey><FileType>1 Firmware Upgrade Image</FileType>"
             "<URL>http://fw.test/img</URL><DelaySeconds>0</DelaySeconds></cwmp:Download>");
  EXPECT_TRUE(has(last().body, "<cwmp:DownloadResponse><Status>1</Status>"));
  EXPECT_EQ(web.updates, std::vector<std::string>{"http://fw.test:80/img"});
  EXPECT_EQ(web.reboots, std::vector<bool>{false});
  EXPECT_EQ(S(set.get_value(sid::tr69_download_status)).rfind("f0;", 0), 0u);

  ask("fw1", "<cwmp:Download><CommandKey>f1</CommandKey><FileType>1 Firmware Upgrade Image</FileType>"
             "<URL>http://fw.test/img2</URL><DelaySeconds>60</DelaySeconds></cwmp:Download>");
  EXPECT_TRUE(has(last().body, "<cwmp:DownloadResponse><Status>1</Status>"));
  EXPECT_EQ(web.updates.size(), 1u);
  EXPECT_TRUE(client.update_triggered);
  clock_advance_ms(60 * 1000);
  timeout::runDue();
  EXPECT_EQ(web.updates.back(), "http://fw.test:80/img2");

  for (const char* body : {"", "PEM"}) {
    ask("c1", "<cwmp:Download><CommandKey>c</CommandKey><FileType>X 02A3C5 Certificate</FileType>"
              "<URL>http://files.test/ca.pem</URL></cwmp:Download>");
    const sent_request fetch = last();
    EXPECT_EQ(fetch.method, "GET");
    fetch.callback(WebUri(str(fetch.uri.c_str())), str(fetch.tag.c_str()), 200, str(body));
    EXPECT_TRUE(has(last().body, *body ? "<cwmp:DownloadResponse><Status>0</Status>" : "<FaultCode>9017</FaultCode>"))
        << last().body;
    EXPECT_TRUE(has(last().body, "<cwmp:ID soap-env:mustUnderstand=\"1\">c1</cwmp:ID>"));
  }
  EXPECT_EQ(web.certificates, std::vector<std::string>{"PEM"});
}

TEST(CwmpMask, SecretsOfTransferRequestsAreHidden) {
  EXPECT_EQ(soap_mask_secrets(str("<a><Username>u</Username><x:Password a=\"1\">p&amp;</x:Password><Password/>"
                                  "<Password></Password><URL>h</URL></a>")),
            str("<a><Username>***</Username><x:Password a=\"1\">***</x:Password><Password/><Password></Password>"
                "<URL>h</URL></a>"));
  EXPECT_EQ(soap_mask_secrets(str("<Password>open")), str("<Password>open"));
}

}  // namespace
