// The SOAP messages of the web-service client: HTTP header lines and
// envelope per binding (SOAP 1.2 WS-Transfer Get for metadata, SOAP 1.1
// with a WS-Addressing header and a security token for the rest), the
// payload of an answer and the fault of a failed request.
//
// Safe form: the URL, action and claims are XML-escaped where they enter
// the envelope; the body is the caller's XML and goes in as it is.

#include "core/log.h"
#include "settings/setting_ids.h"
#include "webclient/web_dispatcher.h"
#include "webclient/web_service_names.h"
#include "xml/xml_tree.h"

namespace {

using WebService::Operation;

str quoted(const char* value) { return str("\"") + value + "\""; }

bool is_metadata_binding(int binding) { return binding == 1 || binding == 3 || binding == 7 || binding == 10; }

str soap11_envelope(const str& header, const str& body) {
  return str("<soap:Envelope xmlns:soap=") + quoted(ws::kSoap11) + " xmlns:xsi=" + quoted(ws::kSchemaInstance) +
         ">" + header + "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

str metadata_get(const str& url) {
  return str("<soap12:Envelope xmlns:soap12=") + quoted(ws::kSoap12) + " xmlns:wsa=" + quoted(ws::kAddressing) +
         "><soap12:Header><wsa:Action soap12:mustUnderstand=\"1\">" + ws::kTransferGet +
         "</wsa:Action><wsa:ReplyTo><wsa:Address>" + ws::kAnonymous +
         "</wsa:Address></wsa:ReplyTo><wsa:To soap12:mustUnderstand=\"1\">" + xml_escape(url) +
         "</wsa:To></soap12:Header><soap12:Body/></soap12:Envelope>";
}

// The envelope prefix a root declares for SOAP 1.1 or 1.2 (the last one
// wins), with ":" appended.
str envelope_prefix(const xml_tree& root) {
  str prefix;
  for (const name_value& a : root.GetAttributeList()) {
    if (!(a.name == "xmlns") && !a.name.contains("xmlns:", true)) continue;
    if (a.value != str("\"") + ws::kSoap11 + "\"" && a.value != str("\"") + ws::kSoap12 + "\"") continue;
    str before, after;
    prefix = a.name.split_at(":", before, after) ? after + ":" : str();
  }
  return prefix;
}

WebTicket* ticket_for(const Operation& op) {
  Dispatcher* d = op.GetDispatcher();
  if (d == nullptr) return nullptr;
  return d->FindWebTicket(WebService::Id(op.GetId().identity, op.GetTicketBinding(), 0));
}

}  // namespace

namespace WebService {

str Operation::GetHttpHeaders() const {
  if (is_metadata_binding(id.binding)) return "Content-Type: application/soap+xml; charset=\"utf-8\"\r\n";
  return "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" + action + "\"\r\n";
}

str Operation::GetSoapHeader(SecurityToken& token) const {
  str to = str("<wsa:To xmlns:wsa=") + quoted(ws::kAddressing) + " xmlns:wsu=" + quoted(ws::kUtility) +
           " wsu:Id=\"to\">" + xml_escape(url) + "</wsa:To>";
  str security = token.GetSecurityHeader(to);
  return "<soap:Header>" + to + "<wsa:ReplyTo xmlns:wsa=" + quoted(ws::kAddressing) + "><wsa:Address>" +
         ws::kAnonymous + "</wsa:Address></wsa:ReplyTo><wsa:Action xmlns:wsa=" + quoted(ws::kAddressing) +
         " soap:mustUnderstand=\"1\">" + xml_escape(action) + "</wsa:Action>" + security + "</soap:Header>";
}

str Operation::GetEnvelope() {
  switch (id.binding) {
    case 1:
    case 3:
    case 7:
    case 10:
      return metadata_get(url);
    case 2: {
      WebTicket* ticket = ticket_for(*this);
      if (ticket == nullptr) return str();
      ticket->sign = 1;
      return soap11_envelope(GetSoapHeader(*ticket), body);
    }
    case 4: {
      WebTicket* ticket = ticket_for(*this);
      if (ticket == nullptr) return str();
      body = ticket->MakeRequestSecurityToken();
      X509v3Certificate certificate;
      str pem = dispatcher != nullptr ? dispatcher->IdentitySetting(aid::user_tlsdsk_store, id.identity) : str();
      if (!certificate.Load(pem)) return str();
      return soap11_envelope(GetSoapHeader(certificate), body);
    }
    case 5:
    case 6: {
      WebTicket* ticket = ticket_for(*this);
      if (ticket == nullptr) return str();
      body = ticket->MakeRequestSecurityToken();
      return soap11_envelope(str(), body);
    }
    case 9:
    case 12:
      return soap11_envelope(str(), body);
    case 8:
    case 11: {
      WebTicket* ticket = ticket_for(*this);
      if (ticket == nullptr) return str();
      ticket->sign = 0;
      return soap11_envelope(GetSoapHeader(*ticket), body);
    }
    default:
      return str();
  }
}

str Operation::ExtractBody(const str& response) {
  xml_tree root(response, true);
  if (!root.IsValid() || root.GetName(false) != "Envelope") {
    status = 0;
    return str();
  }
  status = 1;
  str prefix = envelope_prefix(root);
  const xml_tree& payload = root.Xpath(str::format("/%sEnvelope/%sBody/*", prefix, prefix));
  if (!payload.IsValid() || payload.GetTagName().empty()) return str();
  return payload.ToString(false);
}

void Operation::OnError(const str& response) {
  str payload = ExtractBody(response);
  status = 0;
  str code;
  str reason = payload;
  xml_tree fault(payload, false);
  if (fault.IsValid() && fault.GetName(false) == "fault") {
    for (const xml_tree& child : fault.GetChildList()) {
      str name = child.GetName(false);
      if (name == "faultcode") {
        code = child.GetText();
      } else if (name == "faultstring") {
        reason = child.GetText();
      } else if (name == "detail") {
        str error_id = child.Xpath("/detail/OCSDiagnosticsFault/Ms-Diagnostics-Fault/ErrorId").GetText();
        str detail_reason = child.Xpath("/detail/OCSDiagnosticsFault/Ms-Diagnostics-Fault/Reason").GetText();
        if (!error_id.empty()) code = error_id;
        if (!detail_reason.empty()) reason = detail_reason;
        if (!reason.empty()) break;
      }
    }
  }
  str line = "WebService::Operation::OnError: binding=" + url + ", action=" + action + ", code=" + code +
             ", reason=" + reason + "\n";
  log_printf(LOG_ERROR, LOG_MOD_PHN, "%s", line.c_str());
  report(0);
}

void Operation::report(int result) const {
  // The handler may drop this operation: it runs on copies.
  const Handler h = handler;
  const Id key = id;
  if (h != nullptr) h(key, result);
}

}  // namespace WebService
