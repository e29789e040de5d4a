// What the client knows of each service: the WSDL service and port names,
// the operations registered from a service's metadata, and how each
// operation's answer becomes result values (1 the resolved entity, 2 the
// issued certificate in PEM form, 3 its request id, 4 the payload).

#include "core/log.h"
#include "webclient/web_dispatcher.h"
#include "xml/xml_tree.h"

using WebService::Credentials;
using WebService::Id;
using WebService::Operation;

namespace {

str local_name(const xml_tree& e) { return e.GetName(false); }

void on_payload(Operation& op, const str& response) {
  str payload = op.ExtractBody(response);
  if (op.GetStatus() == 1) op.SetResult(4, payload);
}

void on_issue_token(Operation& op, const str& response) {
  op.SetStatus(0);
  Dispatcher* d = op.GetDispatcher();
  WebTicket* ticket = d != nullptr ? d->FindWebTicket(Id(op.GetId().identity, op.GetTicketBinding(), 0)) : nullptr;
  if (ticket == nullptr) return;
  str payload = op.ExtractBody(response);
  op.SetStatus(ticket->ParseResponse(payload, response) ? 1 : 0);
}

// The payload of the answer when it parses and its root has the expected
// name; status 0 either way (the handler sets it on success).
bool payload_root(Operation& op, const str& response, const char* expected, const char* handler, xml_tree& root) {
  root = xml_tree(op.ExtractBody(response), false);
  op.SetStatus(0);
  if (!root.IsValid()) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Service::%s: cannot parse response\n", handler);
    return false;
  }
  if (local_name(root) != expected) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Service::%s: unexpected response %s\n", handler, local_name(root).c_str());
    return false;
  }
  return true;
}

void on_resolve_user(Operation& op, const str& response) {
  xml_tree root;
  if (!payload_root(op, response, "ResolveUserResponse", "OnResolveUserResponse", root)) return;
  xml_tree::const_child_iterator first = root.ChildrenBegin();
  while (first.valid() && first->GetTagName().empty()) ++first;
  if (!first.valid() || local_name(*first) != "Entity") return;
  op.SetStatus(1);
  str text = first->GetText();
  str entity = text.contains("sip:", true) ? text.substr(text.find(':') + 1) : text;
  if (!entity.empty()) op.SetResult(1, entity);
  log_printf(LOG_WARN, LOG_MOD_PHN, "Service::OnResolveUserResponse: entity %s\n", entity.c_str());
}

// The lines of a text, each stripped of blanks, tabs, CR and LF, joined.
str one_line(const str& text) {
  str out, rest = text;
  while (!rest.empty()) out += rest.pop_line().trim(" \t\r\n");
  return out;
}

void on_get_and_publish_cert(Operation& op, const str& response) {
  xml_tree root;
  if (!payload_root(op, response, "GetAndPublishCertResponse", "OnGetAndPublishCertResponse", root)) return;
  xml_tree::const_child_iterator response_element = root.FindChild("RequestSecurityTokenResponse");
  if (!response_element.valid()) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Service::OnGetAndPublishCertResponse: RequestSecurityTokenResponse not found\n");
    return;
  }
  str certificate, request_id;
  for (const xml_tree& child : response_element->GetChildList()) {
    str name = local_name(child);
    if (name == "RequestedSecurityToken") {
      xml_tree::const_child_iterator token = child.FindChild("BinarySecurityToken");
      if (!token.valid()) {
        log_printf(LOG_WARN, LOG_MOD_PHN, "Service::OnGetAndPublishCertResponse: BinarySecurityToken not found\n");
        continue;
      }
      str text = one_line(token->GetText());
      if (text.empty()) continue;
      certificate = text.contains("-----BEGIN CERTIFICATE-----", true)
                        ? text
                        : str::format("-----BEGIN CERTIFICATE-----\r\n%s\r\n-----END CERTIFICATE-----\r\n", text);
    } else if (name == "RequestID") {
      request_id = child.GetText();
    }
  }
  if (certificate.empty() || request_id.empty()) return;
  op.SetResult(2, certificate);
  op.SetResult(3, request_id);
  op.SetStatus(1);
}

}  // namespace

namespace WebService {

void Operation::OnResponse(const str& response) {
  body = str();
  results.clear();
  switch (id.operation) {
    case kIssueToken:
      on_issue_token(*this, response);
      break;
    case kResolveUser:
      on_resolve_user(*this, response);
      break;
    case kGetAndPublishCert:
      on_get_and_publish_cert(*this, response);
      break;
    case kMetadataGet:
    case kGetLocations:
    case kQueryAbContacts:
    case kExpandDistributionList:
      on_payload(*this, response);
      break;
    default:
      break;
  }
  report(status);
}

}  // namespace WebService

int Dispatcher::OnCertProvisioningMetadata(const Operation& m) {
  WebService::Port port;
  WebService::Binding binding;
  WebService::Policy policy;
  if (!GetBindings("CertProvisioningService", "CertProvisioningServiceWebTicketProof_SHA1", m, port, binding, policy))
    return 0;
  const str* resolve = binding.soap_actions.find("ResolveUser");
  const str* publish = binding.soap_actions.find("GetAndPublishCert");
  if (resolve == nullptr || publish == nullptr) return 0;
  const int identity = m.GetId().identity;
  Operation a(identity, 2, 3, port.location, *resolve);
  Operation b(identity, 2, 4, port.location, *publish);
  a.SetTicketBinding(m.GetTicketBinding());
  b.SetTicketBinding(m.GetTicketBinding());
  AddOperation(a);
  AddOperation(b);
  return RequestWebTicket(m, policy);
}

int Dispatcher::OnWebTicketServiceMetadata(const Operation& m) {
  const int identity = m.GetId().identity;
  Credentials c;
  if (!GetCredentials(identity, c)) return 0;
  const int k = WebTicketBinding(c.auth_method);
  const char* port_name = k == 4 ? "WebTicketServiceCert" : k == 5 ? "WebTicketServicePin"
                          : k == 6 ? "WebTicketServiceWinNegotiate" : nullptr;
  if (port_name == nullptr) return 0;
  WebService::Port port;
  WebService::Binding binding;
  WebService::Policy unused;
  if (!GetBindings("WebTicketService", port_name, m, port, binding, unused)) return 0;
  const str* issue = binding.soap_actions.find("IssueToken");
  if (issue == nullptr) return 0;
  Operation token(identity, k, 2, port.location, *issue);
  token.SetTicketBinding(m.GetTicketBinding());
  AddOperation(token);
  return Send(Id(identity, k, 2), ServiceHandler(), str());
}

int Dispatcher::OnLocationMetadata(const Operation& m) {
  const int b = m.GetTicketBinding();
  const char* port_name = b == 8 ? "WS2007FedHttpBinding_WebTicketBearerTokenAuth_ILIService"
                          : b == 9 ? "LIServiceWinNegotiate" : nullptr;
  if (port_name == nullptr) return 0;
  WebService::Port port;
  WebService::Binding binding;
  WebService::Policy policy;
  if (!GetBindings("LIService", port_name, m, port, binding, policy)) return 0;
  const str* locations = binding.soap_actions.find("GetLocations");
  if (locations == nullptr) return 0;
  Operation op(m.GetId().identity, b, 5, port.location, *locations);
  op.SetTicketBinding(b);
  AddOperation(op);
  if (b == 8) return RequestWebTicket(m, policy);
  SendWaitingRequest(m);
  return 1;
}

int Dispatcher::OnAddressBookMetadata(const Operation& m) {
  const int b = m.GetTicketBinding();
  const char* port_name = b == 11 ? "AddressBookWebTicketBearer" : b == 12 ? "AddressBookWinNegotiate" : nullptr;
  if (port_name == nullptr) return 0;
  WebService::Port port;
  WebService::Binding binding;
  WebService::Policy policy;
  if (!GetBindings("Service", port_name, m, port, binding, policy)) return 0;
  const str* query = binding.soap_actions.find("QueryAbContacts");
  const str* expand = binding.soap_actions.find("ExpandDistributionList");
  if (query == nullptr || expand == nullptr) return 0;
  const int identity = m.GetId().identity;
  Operation q(identity, b, 6, port.location, *query);
  Operation e(identity, b, 7, port.location, *expand);
  q.SetTicketBinding(b);
  e.SetTicketBinding(b);
  AddOperation(q);
  AddOperation(e);
  if (b == 11) return RequestWebTicket(m, policy);
  SendWaitingRequest(m);
  return 1;
}
