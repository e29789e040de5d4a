// CWMP Fault texts and recognising the ACS's Fault.

#include <gtest/gtest.h>

#include "tr69/cwmp_fault.h"
#include "xml/soap.h"

namespace {

TEST(CwmpFault, FaultTextCarriesCodeAndTableText) {
  EXPECT_EQ(cwmp_fault_text(9000),
            str("<soap-env:Fault><faultcode>Client</faultcode><faultstring>CWMP Fault</faultstring><soap-env:detail>"
                "<cwmp:Fault><FaultCode>9000</FaultCode><FaultString>Method not supported</FaultString></cwmp:Fault>"
                "</soap-env:detail></soap-env:Fault>"));
  EXPECT_EQ(cwmp_fault_string(9019), str("Download failure: file authentication failure."));
  EXPECT_TRUE(cwmp_fault_text(9100).contains(str("<FaultCode>9100</FaultCode><FaultString></FaultString>"), true));
  EXPECT_TRUE(cwmp_fault_string(8999).empty());
}

TEST(CwmpFault, SetParameterValuesFaultPerName) {
  list<str> names;
  EXPECT_EQ(cwmp_set_parameter_values_fault(names, [](const str&) { return 0; }),
            str("<soap-env:Fault><faultcode>Client</faultcode><faultstring>CWMP fault</faultstring><soap-env:detail>"
                "<cwmp:Fault><FaultCode>9003</FaultCode><FaultString>Invalid arguments</FaultString></cwmp:Fault>"
                "</soap-env:detail></soap-env:Fault>"));
  names.push_back(str("Device.X_Qelt.X_Qelt_gui"));
  names.push_back(str("Device.RO"));
  names.push_back(str("Device.NS"));
  names.push_back(str("Device.<x>&"));
  const str fault = cwmp_set_parameter_values_fault(names, [](const str& n) {
    if (n == "Device.RO" || n == "Device.X_Qelt.X_Qelt_gui") return 1;
    return n == "Device.NS" ? 3 : 0;
  });
  const char* expected[] = {
      "<ParameterName>Device.X_Qelt.X_Qelt_gui</ParameterName><FaultCode>9801</FaultCode>",
      "<ParameterName>Device.RO</ParameterName><FaultCode>9008</FaultCode><FaultString>Attempt to set a non-writable "
      "parameter</FaultString>",
      "<ParameterName>Device.NS</ParameterName><FaultCode>9800</FaultCode>",
      "<ParameterName>Device.&lt;x&gt;&amp;</ParameterName><FaultCode>9005</FaultCode><FaultString>Invalid parameter "
      "name</FaultString>",
  };
  int at = 0;
  for (const char* part : expected) {
    const int found = fault.find(str(part), true, at);
    EXPECT_GE(found, 0) << part;
    at += found < 0 ? 0 : found;
  }
}

TEST(CwmpFault, OnlyTheBodysFirstElementMakesAFault) {
  struct {
    const char* body;
    bool fault;
  } cases[] = {
      {"<soap:Body><soap:Fault><faultcode>Client</faultcode></soap:Fault></soap:Body>", true},
      {"<SOAP-ENV:Body>\r\n  <SOAP-ENV:Fault/></SOAP-ENV:Body>", true},
      {"<soap:Body><cwmp:InformResponse><MaxEnvelopes>1</MaxEnvelopes></cwmp:InformResponse></soap:Body>", false},
      {"<soap:Body><cwmp:SetParameterValues><ParameterList><Name>Fault</Name><Value>soap:Fault</Value>"
       "</ParameterList></cwmp:SetParameterValues></soap:Body>",
       false},
      {"<soap:Body><cwmp:GetRPCMethods/><soap:Fault/></soap:Body>", false},
      {"", false},
      {"<soap:Body></soap:Body>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cwmp_body_is_fault(str(c.body)), c.fault) << c.body;

  const soap_envelope received = soap_envelope::Parse(
      str("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
          "xmlns:cwmp=\"urn:dslforum-org:cwmp-1-0\"><soap:Header><cwmp:ID soap:mustUnderstand=\"1\">7</cwmp:ID>"
          "</soap:Header><soap:Body><soap:Fault><faultcode>Server</faultcode></soap:Fault></soap:Body>"
          "</soap:Envelope>"));
  EXPECT_TRUE(cwmp_body_is_fault(received.GetBody()));
}

}  // namespace
