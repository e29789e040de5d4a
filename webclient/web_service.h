#pragma once
// The value records of the SOAP web-service client of a unified-
// communications server pool (certificate provisioning, web tickets,
// location information, address book): request keys, the WSDL model read
// from a service's metadata, prepared operations and per-identity data.
// All are values, copied into and out of the dispatcher's maps.

#include <functional>
#include <utility>

#include "core/smap.h"
#include "core/str.h"

class Dispatcher;
class SecurityToken;
class xml_tree;

namespace WebService {

// Binding codes: the WSDL binding (service and authentication) a request
// uses. 1, 3, 7, 10 are the metadata requests of the four services.
enum binding_code : int {
  kCertMetadata = 1,
  kCertWebTicketProof = 2,  // "CertProvisioningServiceWebTicketProof_SHA1"
  kTicketMetadata = 3,
  kTicketCert = 4,          // "WebTicketServiceCert"
  kTicketPin = 5,           // "WebTicketServicePin"
  kTicketWinNegotiate = 6,  // "WebTicketServiceWinNegotiate"
  kLocationMetadata = 7,
  kLocationBearer = 8,      // "WS2007FedHttpBinding_WebTicketBearerTokenAuth_ILIService"
  kLocationWinNegotiate = 9,
  kAddressBookMetadata = 10,
  kAddressBookBearer = 11,  // "AddressBookWebTicketBearer"
  kAddressBookWinNegotiate = 12,
};

// Operation codes.
enum operation_code : int {
  kMetadataGet = 1,
  kIssueToken = 2,
  kResolveUser = 3,
  kGetAndPublishCert = 4,
  kGetLocations = 5,
  kQueryAbContacts = 6,
  kExpandDistributionList = 7,
};

// The key of every request and per-request table: (identity, binding,
// operation); tables per binding use operation 0.
struct Id {
  int identity = 0;
  int binding = 0;
  int operation = 0;
  Id() = default;
  Id(int identity_, int binding_, int operation_) : identity(identity_), binding(binding_), operation(operation_) {}
  // "%d:%d:%d".
  str ToString() const;
  // The inverse; {0, 0, 0} unless the binding is 1 to 12; an operation
  // outside 1 to 7 reads as 0.
  static Id Parse(const str& text);
  bool operator==(const Id& o) const {
    return identity == o.identity && binding == o.binding && operation == o.operation;
  }
  // Identity, then binding, then operation.
  bool operator<(const Id& o) const;
};

struct Port {
  str location;            // where requests are posted
  str endpoint_reference;  // the WS-Addressing EndpointReference address
};

struct Service {
  smap<str, Port> ports;  // by port name
};

struct Binding {
  str policy_reference;         // "#" and a policy id
  smap<str, str> soap_actions;  // operation name to soapAction (document style)
};

// The issued-token requirement of one policy.
struct Policy {
  str issuer_address;  // metadata address of the token issuer
  str token_type;
  str key_type;
  str key_size;
  str applies_to;  // set from the port's endpoint reference when looked up
};

// The response handler of an operation: its Id and 0 (failure) or not.
using Handler = std::function<int(const Id& id, int result)>;

class Operation {
 public:
  Operation() = default;
  Operation(int identity, int binding, int operation, const str& url, const str& action);

  Id GetId() const { return id; }
  str GetUrl() const { return url; }
  str GetAction() const { return action; }
  void SetAction(const str& a) { action = a; }
  int GetTicketBinding() const { return ticket_binding; }
  void SetTicketBinding(int b) { ticket_binding = b; }
  Handler GetHandler() const { return handler; }
  void SetHandler(Handler h) { handler = std::move(h); }
  // The dispatcher that holds the operation (set when it is added there;
  // copies keep it), whose tickets and settings its messages read; null
  // for an operation of its own.
  Dispatcher* GetDispatcher() const { return dispatcher; }
  void SetDispatcher(Dispatcher* d) { dispatcher = d; }
  const str& GetBody() const { return body; }
  void SetBody(const str& b) { body = b; }
  int GetStatus() const { return status; }
  void SetStatus(int s) { status = s; }
  // The text stored under a key, or empty.
  str GetResult(int key) const;
  void SetResult(int key, const str& value) { results.insert(key, value); }
  // Empties the results and sets status 0; before every send.
  void ClearResults() {
    results.clear();
    status = 0;
  }

  // --- SOAP messages (web_service_soap.cpp) ----------------------------------
  // The header lines of the POST (Content-Type, and SOAPAction for SOAP 1.1).
  str GetHttpHeaders() const;
  // The request body for the binding; some bindings also store into body.
  str GetEnvelope();
  // The SOAP 1.1 header: To, ReplyTo, Action and the token's security
  // header.
  str GetSoapHeader(SecurityToken& token) const;
  // The first element inside the SOAP Body of a response, serialised;
  // status 1 for a SOAP envelope, else 0.
  str ExtractBody(const str& response);
  // A failed request: logs the fault and reports 0 to the handler.
  void OnError(const str& response);
  // An HTTP 200 answer: the response handler of the operation code, then
  // the handler (web_service_operations.cpp).
  void OnResponse(const str& response);

 private:
  // Calls the handler with the Id and result.
  void report(int result) const;

  Id id;
  str url;
  str action;
  int ticket_binding = 0;
  Handler handler = nullptr;
  Dispatcher* dispatcher = nullptr;
  str body;
  smap<int, str> results;
  int status = 0;
};

struct Credentials {
  str user;
  str password;
  int auth_method = 0;  // 1 PIN, 3 Windows negotiate, 5 client certificate
  str sip_uri;          // without scheme
  Credentials() = default;
  Credentials(const str& user_, const str& password_, int auth_method_, const str& sip_uri_)
      : user(user_), password(password_), auth_method(auth_method_), sip_uri(sip_uri_) {}
};

// A client request waiting for metadata or a web ticket.
struct WebTicketCallbackData {
  Handler callback = nullptr;
  int operation = 0;
  str argument;
  WebTicketCallbackData() = default;
  WebTicketCallbackData(Handler callback_, int operation_, const str& argument_)
      : callback(callback_), operation(operation_), argument(argument_) {}
};

// The web-client session of one identity and binding.
struct WebSessionData {
  int conn_id = 0;  // below 1 while none exists
  int session = 0;  // 1: stays open between requests
  WebSessionData() = default;
  WebSessionData(int session_, int conn_id_) : conn_id(conn_id_), session(session_) {}
};

}  // namespace WebService

// Namespace prefixes one wsdl:definitions element declares, each with ":"
// appended (empty for the default namespace or none).
struct WsdlPrefixes {
  str wsdl;
  str soap;
  str addressing;
  str policy;
  str utility;
};

// One metadata document read: policies by wsu:Id, bindings and services by
// name.
struct WsdlDefinitions {
  smap<str, WebService::Policy> policies;
  smap<str, WebService::Binding> bindings;
  smap<str, WebService::Service> services;
};

// Reads one definitions element into the model; false for a missing
// element (web_service_metadata.cpp).
bool ReadWsdlDefinitions(const xml_tree& definitions, WsdlDefinitions& out);
