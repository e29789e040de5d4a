// The web-service client: keys, the metadata model, SOAP messages, web
// tickets and certificate tokens, the dispatcher's whole road from a
// client request through metadata and a ticket to the answer (with the
// web client's answers handed in), and address-book records.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/encode.h"
#include "core/log.h"
#include "crypto/digest.h"
#include "settings/settings.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "webclient/ab_contact.h"
#include "webclient/web_dispatcher.h"
#include "webclient/web_service_names.h"
#include "webclient/webclient.h"
#include "xml/xml_tree.h"

namespace {

using WebService::Id;
using WebService::Operation;

// Wraps WSDL definitions as a metadata answer would carry them. The prefix "s" matters:
// metadata_with finds the body by that prefix.
str mex(const str& definitions) {
  return str("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
             "<wsx:Metadata xmlns:wsx=\"http://schemas.xmlsoap.org/ws/2004/09/mex\"><wsx:MetadataSection>") +
         definitions + "</wsx:MetadataSection></wsx:Metadata></s:Body></s:Envelope>";
}

// Starts with a blank because definitions() appends it straight to the tag name.
const char* kDeclarations =
    " xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
    " xmlns:wsa10=\"http://www.w3.org/2005/08/addressing\" xmlns:wsp=\"http://schemas.xmlsoap.org/ws/2004/09/policy\""
    " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\"";

// A policy that asks for an issued token. A binding refers to it by its id; the address expected
// as the issuer is the one inside MetadataReference, while the outer "urn:x" is there to be passed
// over.
str issued_token_policy(const char* id, const char* issuer) {
  return str::format(
      "<wsp:Policy wsu:Id=\"%S\"><wsp:ExactlyOne><wsp:All><sp:SignedSupportingTokens xmlns:sp=\"urn:sp\"><wsp:Policy>"
      "<sp:IssuedToken><sp:Issuer><wsa10:Address>urn:x</wsa10:Address><wsa10:Metadata><wsx:Metadata "
      "xmlns:wsx=\"urn:mex\"><wsx:MetadataSection><wsx:MetadataReference><wsa10:Address>%S</wsa10:Address>"
      "</wsx:MetadataReference></wsx:MetadataSection></wsx:Metadata></wsa10:Metadata></sp:Issuer>"
      "<sp:RequestSecurityTokenTemplate><t:TokenType xmlns:t=\"urn:t\">urn:saml</t:TokenType><t:KeyType "
      "xmlns:t=\"urn:t\">urn:symmetric</t:KeyType><t:KeySize xmlns:t=\"urn:t\">256</t:KeySize>"
      "</sp:RequestSecurityTokenTemplate></sp:IssuedToken></wsp:Policy></sp:SignedSupportingTokens></wsp:All>"
      "</wsp:ExactlyOne></wsp:Policy>",
      id, issuer);
}

// Each operation gets the action "urn:" plus its name. An empty policy name leaves out the
// reference, and the style can be changed to make operations that the lookup must not accept.
str binding(const char* name, const char* policy, std::initializer_list<const char*> operations,
            const char* style = "document") {
  str out = str::format("<wsdl:binding name=\"%S\">", name);
  if (policy[0] != 0) out += str::format("<wsp:PolicyReference URI=\"#%S\"/>", policy);
  for (const char* op : operations)
    out += str::format("<wsdl:operation name=\"%S\"><soap:operation soapAction=\"urn:%S\" style=\"%S\"/>"
                       "</wsdl:operation>",
                       op, op, style);
  return out + "</wsdl:binding>";
}

// The port's binding attribute says "tns:other", while the tests give the binding element the name
// of the port. The lookup has to succeed by that shared name. Location and endpoint reference are
// separate, so a test can tell which of them was read.
str service(const char* name, const char* port, const char* location, const char* endpoint) {
  return str::format(
      "<wsdl:service name=\"%S\"><wsdl:port name=\"%S\" binding=\"tns:other\"><soap:address location=\"%S\"/>"
      "<wsa10:EndpointReference><wsa10:Address>%S</wsa10:Address></wsa10:EndpointReference></wsdl:port>"
      "</wsdl:service>",
      name, port, location, endpoint);
}

// The declarations can be replaced, since several tests depend on where and how the prefixes are
// declared.
str definitions(const str& content, const char* declarations = kDeclarations) {
  return str("<wsdl:definitions") + declarations + ">" + content + "</wsdl:definitions>";
}

// The metadata answer's payload, as the metadata operation keeps it.
Operation metadata_with(const str& document) {
  Operation m(2, 10, 1, "https://pool.example.com/abs/service.svc/mex", str());
  // Key 4 holds the payload of an answer: the elements below Body, without the envelope.
  m.SetResult(4, xml_tree(document, true).Xpath("/s:Envelope/s:Body/*").ToString(false));
  return m;
}

class WebServices : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    // This host sets the pool domain, example.com, against which the addresses in these tests are
    // judged.
    store->set_value(sid::cert_provisioning_service, "https://pool.example.com/CertProv/CertProvisioningService.svc");
    dispatcher = std::make_unique<Dispatcher>();
    dispatcher_links l;
    // Only the store is linked, no web client: the tests play its part by calling
    // OnWebClientResponse.
    l.store = store.get();
    dispatcher->set_links(l);
    calls().clear();
  }
  void TearDown() override {
    // The dispatcher holds a plain pointer to the store, so it has to go first.
    dispatcher.reset();
    log_set_stderr(true);
  }
  // Static because the handler is a plain function with no context. The list outlives each test,
  // which is why SetUp clears it.
  static std::vector<std::pair<std::string, int>>& calls() {
    static std::vector<std::pair<std::string, int>> all;
    return all;
  }
  static int client_handler(const Id& id, int result) {
    calls().emplace_back(id.ToString().c_str(), result);
    return 0;
  }
  std::unique_ptr<settings> store;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST(WebServiceId, TextFormAndOrder) {
  struct parse_case {
    const char* text;
    int identity, binding, operation;
  };
  // An unknown operation (9) becomes 0 while the rest is kept; an unknown binding (13) clears the
  // whole key. An identity of -1 is allowed.
  const parse_case cases[] = {{"2:11:6", 2, 11, 6}, {"2:11:9", 2, 11, 0}, {"2:13:6", 0, 0, 0}, {"", 0, 0, 0},
                              {"-1:1:1", -1, 1, 1}};
  for (const parse_case& c : cases) {
    Id id = Id::Parse(c.text);
    EXPECT_EQ(id, Id(c.identity, c.binding, c.operation)) << c.text;
  }
  EXPECT_EQ(Id(2, 11, 6).ToString().view(), "2:11:6");
  // The identity is compared first, so 1:12:7 comes before 2:1:1 although its other parts are
  // larger.
  EXPECT_TRUE(Id(1, 12, 7) < Id(2, 1, 1));
  EXPECT_TRUE(Id(-1, 1, 1) < Id(0, 1, 1));
  // A key is not less than itself, as an ordered container requires.
  EXPECT_FALSE(Id(2, 1, 1) < Id(2, 1, 1));
  // Asking for a result that was never set gives an empty string, not a failure.
  EXPECT_TRUE(Operation().GetResult(9).empty());
}

TEST_F(WebServices, MetadataModelAndItsPrefixRules) {
  const str abs = service("Service", "AddressBookWebTicketBearer", "https://pool.example.com/abs/service.svc",
                          "https://pool.example.com/abs/") +
                  binding("AddressBookWebTicketBearer", "Bearer", {"QueryAbContacts", "ExpandDistributionList"}) +
                  issued_token_policy("Bearer", "https://pool.example.com/WebTicket/mex");
  WebService::Port port;
  WebService::Binding b;
  WebService::Policy policy;
  ASSERT_TRUE(dispatcher->GetBindings("Service", "AddressBookWebTicketBearer", metadata_with(mex(definitions(abs))), port,
                                      b, policy));
  EXPECT_EQ(port.location.view(), "https://pool.example.com/abs/service.svc");
  EXPECT_EQ(b.soap_actions.count(), 2);
  EXPECT_EQ(policy.issuer_address.view(), "https://pool.example.com/WebTicket/mex");
  EXPECT_EQ(policy.key_size.view(), "256");
  // The endpoint reference wins over the location, which ends in "service.svc" and would give a
  // ticket scope of another form.
  EXPECT_EQ(policy.applies_to.view(), "https://pool.example.com/abs/") << "the port's endpoint reference";

  struct lookup_case {
    const char* what;
    str document;
    const char* message;  // nullptr: found
  };
  // Only the quotes around the wsdl declaration change; the others stay double, so a failed lookup
  // can come from this one alone.
  const str single_quotes = str(kDeclarations).replace_first("\"http://schemas.xmlsoap.org/wsdl/\"",
                                                             "'http://schemas.xmlsoap.org/wsdl/'");
  // Each document differs from the good one in a single point. In the rpc case the service is
  // still found and the lookup fails one step later, hence the other message.
  const lookup_case cases[] = {
      {"declarations on inner elements only", mex("<wsdl:definitions>" + abs + "</wsdl:definitions>"),
       "service Service not found"},
      {"single quotes match nothing", mex(definitions(abs, single_quotes.c_str())), "service Service not found"},
      {"rpc style only", mex(definitions(service("Service", "AddressBookWebTicketBearer", "https://x/", "https://x/") +
                                         binding("AddressBookWebTicketBearer", "", {"QueryAbContacts"}, "rpc"))),
       "binding AddressBookWebTicketBearer not found"},
      {"a SOAP 1.2 address only",
       mex(definitions("<wsdl:service name=\"Service\"><wsdl:port name=\"AddressBookWebTicketBearer\"><soap12:address "
                       "xmlns:soap12=\"http://schemas.xmlsoap.org/wsdl/soap12/\" location=\"https://x/\"/></wsdl:port>"
                       "</wsdl:service>")),
       "service Service not found"},
      {"names ignore case",
       mex(definitions(str(abs).replace_all("wsdl:service", "WSDL:SERVICE").replace_first("name=\"Service\"",
                                                                                          "name=\"SERVICE\""))),
       nullptr},
      {"the default namespace",
       mex("<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\"" +
           str(kDeclarations).replace_first(" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\"", "") + ">" +
           str(abs).replace_all("wsdl:", "") + "</definitions>"),
       nullptr},
  };
  for (const lookup_case& c : cases) {
    // Cases share the same message, so an old line left in the log could make a later case pass.
    log_clear();
    WebService::Port p;
    WebService::Binding bb;
    WebService::Policy pp;
    bool found = dispatcher->GetBindings("Service", "AddressBookWebTicketBearer", metadata_with(c.document), p, bb, pp);
    EXPECT_EQ(found, c.message == nullptr) << c.what;
    if (c.message != nullptr) {
      EXPECT_TRUE(logged(c.message)) << c.what;
    }
  }

  // A policy whose first IssuedToken lacks its TokenType is not kept.
  str broken = str(abs).replace_first("<t:TokenType xmlns:t=\"urn:t\">urn:saml</t:TokenType>", "");
  WebService::Policy empty_policy;
  // The lookup still succeeds: a policy that cannot be used leaves its fields empty but does not
  // hide the port and the binding.
  ASSERT_TRUE(dispatcher->GetBindings("Service", "AddressBookWebTicketBearer", metadata_with(mex(definitions(broken))),
                                      port, b, empty_policy));
  EXPECT_TRUE(empty_policy.issuer_address.empty());
  // A document that is no XML is reported as not found.
  EXPECT_FALSE(dispatcher->GetBindings("Service", "x", metadata_with(str("<notxml")), port, b, policy));
}

TEST_F(WebServices, HeadersEnvelopesPayloadsAndFaults) {
  // Metadata is asked for in SOAP 1.2: the content type is soap+xml and there is no SOAPAction
  // header. The action goes into the envelope, with the operation's own address in To.
  Operation metadata(2, 3, 1, "https://pool.example.com/WebTicket/mex", str());
  EXPECT_EQ(metadata.GetHttpHeaders().view(), "Content-Type: application/soap+xml; charset=\"utf-8\"\r\n");
  // The whole text is compared, so a change in the order of elements or attributes shows up here
  // too.
  EXPECT_EQ(metadata.GetEnvelope().view(),
            str("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\" "
                "xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"><soap12:Header><wsa:Action "
                "soap12:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2004/09/transfer/Get</wsa:Action>"
                "<wsa:ReplyTo><wsa:Address>http://www.w3.org/2005/08/addressing/anonymous</wsa:Address></wsa:ReplyTo>"
                "<wsa:To soap12:mustUnderstand=\"1\">https://pool.example.com/WebTicket/mex</wsa:To></soap12:Header>"
                "<soap12:Body/></soap12:Envelope>")
                .view());
  // Service operations use SOAP 1.1: text/xml, with the action in a header of its own. With no
  // token set the envelope has no Header element at all.
  Operation service(2, 12, 6, "https://pool.example.com/abs?a=1&b=2", "urn:Query\"x");
  EXPECT_EQ(service.GetHttpHeaders().view(),
            "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"urn:Query\"x\"\r\n");
  service.SetBody("<q/>");
  EXPECT_EQ(service.GetEnvelope().view(),
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><q/></soap:Body></soap:Envelope>");
  EXPECT_TRUE(Operation(2, 2, 3, "https://x/", "a").GetEnvelope().empty()) << "no ticket yet";

  str answer = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><r:Result xmlns:r=\"urn:r\">"
               "<r:x>1</r:x></r:Result></e:Body></e:Envelope>";
  // The answer uses the prefix "e" where requests use "soap", so the body has to be found by its
  // namespace.
  EXPECT_TRUE(service.ExtractBody(answer).contains("<r:x>1</r:x>", true));
  EXPECT_EQ(service.GetStatus(), 1);
  // The same prefix rule as for metadata: a namespace declared in single quotes is not matched, so
  // no payload comes out.
  str single = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><x/></e:Body></e:Envelope>";
  EXPECT_TRUE(service.ExtractBody(single).empty());
  // Status 1 alone does not prove that there is a payload: here it is 1 while the payload is
  // empty. Only text that does not parse gives 0.
  EXPECT_EQ(service.GetStatus(), 1);
  EXPECT_TRUE(service.ExtractBody("not xml").empty());
  EXPECT_EQ(service.GetStatus(), 0);

  struct fault_case {
    str body;
    const char* logged_line;
  };
  const char* head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>";
  // The percent signs must reach the log unchanged, so fault text may not serve as a format
  // string. In the second case ErrorId and Reason from the detail replace the plain fault code and
  // text. An empty body still logs the action, with both values empty.
  const fault_case faults[] = {
      {str(head) + "<faultcode>s:Client</faultcode><faultstring>100% %s %d wrong</faultstring></s:Fault></s:Body>"
                   "</s:Envelope>",
       "code=s:Client, reason=100% %s %d wrong"},
      {str(head) + "<faultcode>s:Client</faultcode><faultstring>x</faultstring><detail><OCSDiagnosticsFault>"
                   "<Ms-Diagnostics-Fault><ErrorId>28020</ErrorId><Reason>No ticket</Reason></Ms-Diagnostics-Fault>"
                   "</OCSDiagnosticsFault></detail></s:Fault></s:Body></s:Envelope>",
       "code=28020, reason=No ticket"},
      {str(), "action=urn:Query\"x, code=, reason="},
  };
  for (const fault_case& f : faults) {
    log_clear();
    service.SetHandler(&client_handler);
    service.OnError(f.body);
    EXPECT_TRUE(logged(f.logged_line)) << f.logged_line;
  }
  // One handler call per fault, even for the empty body, so a caller always learns of the failure.
  EXPECT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[0].second, 0);
}

long fixed_clock() { return 1393664700; }  // 2014-03-01T09:05:00Z

TEST(WebTicketTest, HeadersTimestampsAndProofKeys) {
  // The clock is shared by all tokens, so it is set back at the end; other tests would otherwise
  // run in 2014.
  SecurityToken::SetClock(&fixed_clock);
  EXPECT_EQ(SecurityToken::UtcTimeText(0).view(), "2014-03-01T09:05:00Z");
  // The stamp is valid for five minutes from its creation, 09:05 to 09:10.
  EXPECT_TRUE(SecurityToken::MakeTimestamp().contains(
      "<wsu:Created>2014-03-01T09:05:00Z</wsu:Created><wsu:Expires>2014-03-01T09:10:00Z</wsu:Expires>", true));

  WebTicket ticket;
  ticket.SetEndpointReference("https://pool.example.com/abs/");
  ticket.SetClaimsUri("sip:bob&co@example.com");
  str request = ticket.MakeRequestSecurityToken();
  // The ticket makes up a context of its own, and the answer below has to repeat it.
  EXPECT_TRUE(request.contains(str("Context=\"") + ticket.Context() + "\"", true));
  EXPECT_TRUE(request.contains("<auth:Value>sip:bob&amp;co@example.com</auth:Value>", true)) << "escaped";
  EXPECT_EQ(ticket.GetProofKey().length(), 0) << "no server entropy yet";

  // The server's share of the key: 32 characters, sent in base64. The PSHA1 named in the answer
  // derives the proof key from this and the client's share.
  str server_entropy = base64_encode(str("0123456789abcdef0123456789abcdef"), false);
  // Two responses with the same context. The first has token, reference and entropy but no
  // lifetime, the second only the lifetime; their parts add up to one valid ticket. The three
  // blanks after saml:Assertion are there on purpose, so that a token written anew from the parsed
  // tree would differ.
  str raw =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><RequestSecurityTokenResponseCollection "
      "xmlns=\"http://docs.oasis-open.org/ws-sx/ws-trust/200512\"><RequestSecurityTokenResponse Context=\"" +
      ticket.Context() +
      "\"><RequestedSecurityToken><saml:Assertion   MajorVersion=\"1\" "
      "xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\"><saml:Conditions><saml:AudienceRestrictionCondition>"
      "<saml:Audience>https://pool.example.com/abs/</saml:Audience></saml:AudienceRestrictionCondition>"
      "</saml:Conditions></saml:Assertion></RequestedSecurityToken><RequestedAttachedReference><o:Ref "
      "xmlns:o=\"urn:o\">k</o:Ref></RequestedAttachedReference><RequestedProofToken><ComputedKey>"
      "http://docs.oasis-open.org/ws-sx/ws-trust/200512/CK/PSHA1</ComputedKey></RequestedProofToken><Entropy>"
      "<BinarySecret>" +
      server_entropy +
      "</BinarySecret></Entropy></RequestSecurityTokenResponse><RequestSecurityTokenResponse Context=\"" +
      ticket.Context() +
      "\"><Lifetime><Expires>2099-01-01T00:00:00Z</Expires></Lifetime></RequestSecurityTokenResponse>"
      "</RequestSecurityTokenResponseCollection></s:Body></s:Envelope>";
  Operation op;
  str payload = op.ExtractBody(raw);
  // Takes both forms: the parsed payload and the raw text. The token has to be the exact text
  // received, since a rewritten assertion would no longer match its issuer's signature.
  ASSERT_TRUE(ticket.ParseResponse(payload, raw)) << "valid after the second response";
  // Logged for the first response, which is incomplete by itself; parsing goes on regardless.
  EXPECT_TRUE(logged("WebTicket::ParseResponse: data missing"));
  EXPECT_EQ(ticket.Token().view(),
            "<saml:Assertion   MajorVersion=\"1\" xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\"><saml:Conditions>"
            "<saml:AudienceRestrictionCondition><saml:Audience>https://pool.example.com/abs/</saml:Audience>"
            "</saml:AudienceRestrictionCondition></saml:Conditions></saml:Assertion>")
      << "the received bytes, not the writer's";

  str key = ticket.GetProofKey();
  // 32 bytes are 256 bits, the size used when none is set. Asking again must give the same key, as
  // both sides compute it from the same two shares.
  EXPECT_EQ(key.length(), 32);
  EXPECT_EQ(ticket.GetProofKey(), key);
  // Works on a copy, so the ticket checked further down keeps its key size and token.
  WebTicket small = ticket;
  small.SetKeySize("192");
  small.Reset();
  // Text that is no number leaves the size as it was: 192, which Reset had kept too.
  small.SetKeySize("not a number");
  EXPECT_EQ(small.KeySize(), 192);

  // The audience: scheme, host, port and path prefix.
  struct audience_case {
    const char* url;
    bool valid;
  };
  // Port 443 equals no port for https, while 8443 does not match. "/absent" starts with "/abs" but
  // not with "/abs/", and a longer host that merely starts with the right name is refused.
  const audience_case urls[] = {
      {"https://pool.example.com/abs/service.svc", true},
      {"https://pool.example.com:443/abs/", true},
      {"http://pool.example.com/abs/service.svc", false},
      {"https://evil.test/https://pool.example.com/abs/", false},
      {"https://pool.example.com.evil.test/abs/", false},
      {"https://pool.example.com/absent", false},
      {"https://pool.example.com:8443/abs/", false},
  };
  for (const audience_case& c : urls) EXPECT_EQ(ticket.IsValid(c.url), c.valid) << c.url;

  // With sign 0 the header holds the token alone, with no timestamp and no signature.
  ticket.sign = 0;
  EXPECT_EQ(ticket.GetSecurityHeader("<to/>").view(),
            str("<wsse:Security soap:mustUnderstand=\"1\" xmlns:wsse=\"") + ws::kSecext + "\">" + ticket.Token() +
                "</wsse:Security>");
  // With sign 1 the timestamp is added and signed. The To header passed in is left out of the
  // signature, unlike with the certificate token.
  ticket.sign = 1;
  str signed_header = ticket.GetSecurityHeader("<to/>");
  EXPECT_TRUE(signed_header.contains("<Reference URI=\"#timestamp\">", true));
  EXPECT_FALSE(signed_header.contains("#to", true));
  SecurityToken::SetClock(nullptr);
}

// The client certificate token against openssl: its signature verifies
// with the certificate's public key.
TEST(X509TokenTest, SignedHeaderVerifiesWithOpenssl) {
  // The process id in the name keeps test runs at the same time apart.
  std::string dir = ::testing::TempDir() + "x509_token_" + std::to_string(getpid());
  ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
  // The traditional form writes the key under "BEGIN RSA", the marker that the last check of this
  // test cuts at.
  ASSERT_EQ(system(("cd " + dir + " && openssl genrsa -traditional -out key.pem 1024 2>/dev/null && " +
                    "openssl req -x509 -key key.pem -out cert.pem -days 3 -subj /CN=phone 2>/dev/null && " +
                    "openssl x509 -in cert.pem -pubkey -noout > pub.pem")
                       .c_str()),
            0);
  std::ifstream kf(dir + "/key.pem"), cf(dir + "/cert.pem");
  std::string pem((std::istreambuf_iterator<char>(cf)), {});
  // The certificate comes first and the key second; the check without a key relies on this order
  // when it keeps only the part before the key.
  pem += std::string((std::istreambuf_iterator<char>(kf)), {});
  X509v3Certificate token;
  ASSERT_TRUE(token.Load(str(pem.c_str())));
  EXPECT_TRUE(token.Token().starts_with("<wsse:BinarySecurityToken wsu:Id=\"binarySecurityToken\"", true));
  // The To element carries the id "to", so that the signature can refer to it next to the
  // timestamp.
  str header = token.GetSecurityHeader("<wsa:To wsu:Id=\"to\">https://x/</wsa:To>");
  int a = header.find("<SignedInfo", true);
  int b = header.find("</SignedInfo>", true);
  // 13 is the length of "</SignedInfo>": the cut has to include the end tag, because the signature
  // covers the element from its first to its last byte.
  str signed_info = header.substr(a, b + 13 - a);
  EXPECT_TRUE(signed_info.contains("#timestamp", true));
  EXPECT_GT(signed_info.find("#to", true), signed_info.find("#timestamp", true));
  str value;
  str before, after;
  header.split_at("<SignatureValue>", before, after);
  // "before" is reused here to take the unwanted rest; only "value" is needed.
  after.split_at("</SignatureValue>", value, before);
  std::ofstream(dir + "/signed_info") << signed_info.c_str();
  str raw = base64_decode(value);
  // Written with its length and in binary mode, since signature bytes can be zero or look like
  // line ends.
  std::ofstream(dir + "/sig", std::ios::binary).write(raw.data(), raw.length());
  // openssl exits with 0 only when the signature matches, so the exit code is the whole check.
  EXPECT_EQ(system(("openssl dgst -sha1 -verify " + dir + "/pub.pem -signature " + dir + "/sig " + dir +
                    "/signed_info >/dev/null 2>&1")
                       .c_str()),
            0);
  // Cut before the key, the text holds only the certificate, which is not enough for signing.
  EXPECT_FALSE(X509v3Certificate().Load(str(pem.substr(0, pem.find("-----BEGIN RSA")).c_str()))) << "no key";
  (void)system(("rm -rf " + dir).c_str());
}

// The dispatcher's road for the address book with a bearer ticket: the
// metadata of the service, the web-ticket service's metadata, the token,
// then the waiting request.
TEST_F(WebServices, AddressBookRequestThroughMetadataAndTicket) {
  dispatcher->SetCredentials(2, WebService::Credentials("bob", "pw", 1, "bob@example.com"));
  // Entered by hand as the start of the road: binding 10 holds the metadata for the address book's
  // binding 11.
  dispatcher->AddOperation(Operation(2, 10, 1, "https://pool.example.com/abs/service.svc/mex", str()));
  // The address of the service is not known yet, so the request is put aside. It neither fails nor
  // calls the handler.
  dispatcher->SendRequest(Id(2, 11, 6), "<QueryAbContacts/>", &client_handler, 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(dispatcher->Waiting().count(), 1);

  const str abs = mex(definitions(
      service("Service", "AddressBookWebTicketBearer", "https://pool.example.com/abs/service.svc",
              "https://pool.example.com/abs/") +
      binding("AddressBookWebTicketBearer", "Bearer", {"QueryAbContacts", "ExpandDistributionList"}) +
      issued_token_policy("Bearer", "https://pool.example.com/WebTicket/WebTicketService.svc/mex")));
  // Answers are matched by the key in text form, which the web client hands back as the tag of the
  // fetch.
  dispatcher->OnWebClientResponse(WebUri(), "2:10:1", 200, abs);
  // Operation 7 was never asked for: the metadata creates an operation for each action found in
  // the binding.
  ASSERT_NE(dispatcher->FindOperation(Id(2, 11, 7)), nullptr);
  // The policy demanded a ticket, so the issuer address from it leads straight to the metadata of
  // the ticket service.
  Operation* ticket_metadata = dispatcher->FindOperation(Id(2, 3, 1));
  ASSERT_NE(ticket_metadata, nullptr);
  EXPECT_EQ(ticket_metadata->GetUrl().view(), "https://pool.example.com/WebTicket/WebTicketService.svc/mex");

  const str ticket_service = mex(definitions(
      service("WebTicketService", "WebTicketServicePin", "https://pool.example.com/WebTicket/pin.svc", "urn:w") +
      binding("WebTicketServicePin", "", {"IssueToken"})));
  dispatcher->OnWebClientResponse(WebUri(), "2:3:1", 200, ticket_service);
  // The Pin port becomes binding 5, whose operation 2 issues tokens.
  ASSERT_NE(dispatcher->FindOperation(Id(2, 5, 2)), nullptr);
  // The ticket is kept under operation 0 of the binding, so that all operations of that binding
  // can share it.
  WebTicket* ticket = dispatcher->FindWebTicket(Id(2, 11, 0));
  ASSERT_NE(ticket, nullptr);
  ASSERT_FALSE(ticket->Context().empty()) << "the token request went out";

  // This time one response has all the parts. The context must be read from the ticket, as it is
  // made up anew for each request.
  str token_answer =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><RequestSecurityTokenResponseCollection "
      "xmlns=\"http://docs.oasis-open.org/ws-sx/ws-trust/200512\"><RequestSecurityTokenResponse Context=\"" +
      ticket->Context() +
      "\"><RequestedSecurityToken><saml:Assertion ID=\"a\" xmlns:saml=\"urn:saml\"><saml:Conditions>"
      "<saml:AudienceRestrictionCondition><saml:Audience>https://pool.example.com/abs/</saml:Audience>"
      "</saml:AudienceRestrictionCondition></saml:Conditions></saml:Assertion></RequestedSecurityToken>"
      "<RequestedAttachedReference><o:R xmlns:o=\"urn:o\">k</o:R></RequestedAttachedReference><RequestedProofToken>"
      "<ComputedKey>http://docs.oasis-open.org/ws-sx/ws-trust/200512/CK/PSHA1</ComputedKey></RequestedProofToken>"
      "<Entropy><BinarySecret>MDEyMzQ1Njc4OWFiY2RlZg==</BinarySecret></Entropy><Lifetime><Expires>"
      "2099-01-01T00:00:00Z</Expires></Lifetime></RequestSecurityTokenResponse></RequestSecurityTokenResponseCollection>"
      "</s:Body></s:Envelope>";
  dispatcher->OnWebClientResponse(WebUri(), "2:5:2", 200, token_answer);
  EXPECT_EQ(dispatcher->Waiting().count(), 0) << "the waiting request was sent";
  Operation* query = dispatcher->FindOperation(Id(2, 11, 6));
  ASSERT_NE(query, nullptr);
  // The envelope of the waiting request now carries the security header with the token just
  // received.
  EXPECT_TRUE(query->GetEnvelope().contains("<wsse:Security soap:mustUnderstand=\"1\"", true));
  EXPECT_TRUE(query->GetEnvelope().contains("<saml:Assertion ID=\"a\"", true));

  dispatcher->OnWebClientResponse(
      WebUri(), "2:11:6", 200,
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><QueryAbContactsResponse>"
      "<AbContact/></QueryAbContactsResponse></s:Body></s:Envelope>");
  ASSERT_EQ(calls().size(), 1u);
  // The handler hears of the request once, with 1 for success; the metadata and token steps before
  // it never reached the client.
  EXPECT_EQ(calls()[0], (std::pair<std::string, int>("2:11:6", 1)));
  EXPECT_TRUE(dispatcher->FindOperation(Id(2, 11, 6))->GetResult(4).contains("QueryAbContactsResponse", true));

  // Log-off forgets the identity; a late answer is ignored.
  dispatcher->Logoff(2);
  EXPECT_EQ(dispatcher->FindOperation(Id(2, 11, 6)), nullptr);
  EXPECT_EQ(dispatcher->FindWebTicket(Id(2, 11, 0)), nullptr);
  // The operation is gone, so the key finds nothing and the handler is not called a second time.
  dispatcher->OnWebClientResponse(WebUri(), "2:11:6", 200, str());
  EXPECT_EQ(calls().size(), 1u);
}

// The web client holds its answer beyond the dispatcher that asked: once
// the dispatcher is gone, the answer does nothing.
TEST_F(WebServices, AnAnswerAfterTheDispatcherIsGoneIsDropped) {
  // Local to the test and alive until its end, so it outlasts the dispatcher that points to it.
  webclient web;
  // A spare port of this machine, so the metadata request goes to no real server.
  store->set_value(sid::cert_provisioning_service,
                   str::format("https://127.0.0.1:%d/CertProv/CertProvisioningService.svc", spare_tcp_port()));
  dispatcher_links l;
  l.store = store.get();
  l.web = &web;
  dispatcher->set_links(l);
  dispatcher->SetCredentials(1, WebService::Credentials("bob", "pw", 1, str()));
  dispatcher->SendRequest(Id(1, 2, 3), str(), &client_handler, 0);
  ASSERT_EQ(web.pending().count(), 1) << "the metadata request is under way";
  // A copy, so the callback can still be called by hand after the dispatcher has gone.
  const fetch_callback answer = web.pending().front().callback;
  ASSERT_TRUE(answer);
  dispatcher.reset();
  // The callback has to notice by itself that its dispatcher no longer exists; using the old
  // pointer here would be a use after free.
  answer(WebUri(), "1:1:1", 500, str());
  EXPECT_TRUE(calls().empty());
}

TEST_F(WebServices, RequestsThatCannotStartFailAtOnce) {
  dispatcher->SetCredentials(1, WebService::Credentials("bob", "pw", 1, str()));
  // Each of these requests must end in a handler call with 0. Left waiting, the client would never
  // hear of them.
  dispatcher->SendRequest(Id(1, 3, 1), str(), &client_handler, 0);  // a metadata binding
  dispatcher->SendRequest(Id(1, 4, 2), str(), &client_handler, 0);  // a token binding
  dispatcher->SendRequest(Id(7, 11, 6), str(), &client_handler, 0);  // no credentials
  // Without this address there is no starting point for the metadata, so even a proper operation
  // fails at once.
  store->set_value(sid::cert_provisioning_service, "");
  dispatcher->SendRequest(Id(1, 2, 3), str(), &client_handler, 0);
  EXPECT_TRUE(logged("cert provivisioning service unknown"));
  ASSERT_EQ(calls().size(), 4u);
  for (const auto& c : calls()) EXPECT_EQ(c.second, 0) << c.first;

  // Only https addresses of the pool domain.
  store->set_value(sid::cert_provisioning_service, "https://pool.example.com/CertProv/CertProvisioningService.svc");
  struct url_case {
    const char* url;
    bool allowed;
  };
  // The domain of the pool host is example.com: the domain itself and hosts below it pass.
  // "badexample.com" ends in the same letters but lacks the dot, and a domain in the path does not
  // count.
  const url_case urls[] = {{"https://pool.example.com/x", true},    {"https://web.example.com/x", true},
                           {"https://example.com/x", true},         {"http://pool.example.com/x", false},
                           {"https://evil.test/example.com", false}, {"https://badexample.com/x", false}};
  for (const url_case& u : urls) EXPECT_EQ(dispatcher->UrlAllowed(u.url), u.allowed) << u.url;

  // A metadata address outside the pool is never asked.
  calls().clear();
  // The address-book bindings 11 and 12 share the metadata of binding 10, so this entry is the one
  // that the request for 12 would need first.
  dispatcher->AddOperation(Operation(1, 10, 1, "https://elsewhere.test/mex", str()));
  dispatcher->SendRequest(Id(1, 12, 6), str(), &client_handler, 0);
  EXPECT_TRUE(logged("is no https address of the pool"));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].second, 0);
}

str envelope(const str& payload) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + payload + "</s:Body></s:Envelope>";
}

TEST_F(WebServices, AnswersOfTheServiceOperations) {
  // Status and stored value are checked apart, because an answer can be well formed and still give
  // no value.
  struct answer_case {
    int operation;
    str payload;
    int status;
    int key;
    const char* value;  // nullptr: nothing stored under the key
  };
  // The common start of the certificate answers; each case closes these elements itself.
  const char* rsts = "<RequestSecurityTokenResponse><RequestedSecurityToken><BinarySecurityToken>";
  // Only a lower-case "sip:" is cut from the entity. A bare certificate loses its blanks and line
  // breaks and gets PEM markers with CRLF; one that already has markers only loses its line
  // breaks. Without a RequestID the answer counts as failed and nothing is stored. Operation 0 has
  // no answer it could accept.
  const answer_case cases[] = {
      {3, "<ResolveUserResponse><Entity>sip:ann@example.com</Entity></ResolveUserResponse>", 1, 1, "ann@example.com"},
      {3, "<ResolveUserResponse><Entity>SIP:ann@example.com</Entity></ResolveUserResponse>", 1, 1, "SIP:ann@example.com"},
      {3, "<ResolveUserResponse><Entity></Entity></ResolveUserResponse>", 1, 1, nullptr},
      {3, "<Other/>", 0, 1, nullptr},
      {4,
       str("<GetAndPublishCertResponse>") + rsts +
           "\n  MIIB\n  AAAA  \n</BinarySecurityToken></RequestedSecurityToken><RequestID>77</RequestID>"
           "</RequestSecurityTokenResponse></GetAndPublishCertResponse>",
       1, 2, "-----BEGIN CERTIFICATE-----\r\nMIIBAAAA\r\n-----END CERTIFICATE-----\r\n"},
      {4,
       str("<GetAndPublishCertResponse>") + rsts +
           "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----</BinarySecurityToken></RequestedSecurityToken>"
           "<RequestID>77</RequestID></RequestSecurityTokenResponse></GetAndPublishCertResponse>",
       1, 2, "-----BEGIN CERTIFICATE-----MIIB-----END CERTIFICATE-----"},
      {4,
       str("<GetAndPublishCertResponse>") + rsts +
           "MIIB</BinarySecurityToken></RequestedSecurityToken></RequestSecurityTokenResponse>"
           "</GetAndPublishCertResponse>",
       0, 2, nullptr},
      {0, "<x/>", 0, 4, nullptr},
  };
  for (const answer_case& c : cases) {
    // A new operation per case, so that no result of the case before can be taken for this one.
    Operation op(1, 2, c.operation, "https://pool.example.com/c", "a");
    op.SetHandler(&client_handler);
    calls().clear();
    op.OnResponse(envelope(c.payload));
    EXPECT_EQ(op.GetStatus(), c.status) << c.payload.c_str();
    if (c.value == nullptr) EXPECT_TRUE(op.GetResult(c.key).empty()) << c.payload.c_str();
    else EXPECT_EQ(op.GetResult(c.key).view(), c.value) << c.payload.c_str();
    ASSERT_EQ(calls().size(), 1u);
    // The handler gets the same value as the status, once per answer, for failures too.
    EXPECT_EQ(calls()[0].second, c.status);
  }
}

xml_tree parsed(const str& text) { return xml_tree(text, false); }

// The value goes in as it is, without escaping, so callers must pass text that is valid inside
// XML.
str attribute(const char* name, const char* type, const str& value) {
  return str::format("<AbContactAttribute><AttributeName>%S</AttributeName><AttributeValues><anyType xsi:type=\"%S\">",
                     name, type) +
         value + "</anyType></AttributeValues></AbContactAttribute>";
}

TEST(AbContactTest, RecordsAndWhetherTheyAreUsable) {
  struct contact_case {
    const char* what;
    str attributes;
    bool usable;
  };
  // A person needs a name and a way to be called, a number or SIP address; mail does not count. A
  // group needs no name here, only mail. For the base64 group type the last byte decides: 0x80 has
  // bit 7 set, and the group is refused.
  const contact_case cases[] = {
      {"name and a mobile with blanks and bars",
       attribute("displayName", "xsd:string", "Ann") + attribute("mobile", "xsd:string", " +49  170 | 123 "), true},
      {"given name and mail only", attribute("givenName", "xsd:string", "Bo") + attribute("mail", "xsd:string", "b@x"),
       false},
      {"a group with mail", attribute("groupType", "xsd:string", "2") + attribute("mail", "xsd:string", "g@x"), true},
      {"groupType with bit 7 set at the end",
       attribute("groupType", "xsd:base64Binary", base64_encode(str("\x02\x80", 2))) +
           attribute("mail", "xsd:string", "g@x"),
       false},
      {"an int value does not count", attribute("displayName", "xsd:string", "Ann") + attribute("mobile", "xsd:int", "5"),
       false},
      {"an empty SIP address does not count",
       attribute("displayName", "xsd:string", "Ann") + attribute("msRTCSIP-PrimaryUserAddress", "xsd:string", ""), false},
  };
  for (const contact_case& c : cases) {
    // A fresh record for each case, so no field is left over from the last contact.
    AbContactRecord r;
    EXPECT_EQ(r.Parse(parsed("<AbContact><AbAttributes>" + c.attributes + "</AbAttributes></AbContact>")), c.usable)
        << c.what;
  }
  AbContactRecord r;
  ASSERT_TRUE(r.Parse(parsed("<AbContact><AbAttributes>" + attribute("displayName", "xsd:string", "Ann") +
                             attribute("mobile", "xsd:string", " +49  170 | 123 ") +
                             attribute("msRTCSIP-PrimaryUserAddress", "xsd:string", "SIP:Ann@Example.COM") +
                             "</AbAttributes></AbContact>")));
  // Blanks and bars are taken out and the leading plus stays, so the number can be dialled.
  EXPECT_EQ(r.mobile.view(), "+49170123");
  // The whole address is put in lower case, scheme included.
  EXPECT_EQ(r.sip_uri.view(), "sip:ann@example.com");
  EXPECT_FALSE(r.Parse(parsed("<ab:AbContact><AbAttributes/></ab:AbContact>"))) << "prefixed names are not known";

  DirectoryObjectRecord member;
  EXPECT_TRUE(member.Parse(parsed("<ActiveDirectoryObjectInfo><displayName>Team</displayName><sipUri/>"
                                  "</ActiveDirectoryObjectInfo>")));
  // An empty sipUri still gets the scheme, so a test for an empty string does not tell that the
  // address is missing.
  EXPECT_EQ(member.sip_uri.view(), "sip:");
  // The same record is parsed a second time, now with mail in place of the address; the mail is
  // stored in lower case.
  EXPECT_TRUE(member.Parse(parsed("<ActiveDirectoryObjectInfo><displayName>Cy</displayName><mail>CY@X.ORG</mail>"
                                  "</ActiveDirectoryObjectInfo>")));
  EXPECT_EQ(member.mail.view(), "cy@x.org");
}

}  // namespace
