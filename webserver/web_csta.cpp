// CSTA requests posted to the page "csta": commands wrapped in a SOAP
// envelope are carried out here on the GUI's call control, the settings
// and the minibrowser and answered with a SOAP envelope of their own;
// every other request goes whole to the CSTA monitor.

#include <cstring>

#include "core/encode.h"
#include "core/random.h"
#include "core/timeutil.h"
#include "core/uri.h"
#include "csta/csta_monitor.h"
#include "settings/settings.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"
#include "xml/xml_tree.h"

namespace {

const char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kCstaNamespace[] = "http://www.ecma-international.org/standards/ecma-323/csta/ed4";
const char kSuccess[] = "Command successful";
// The command prefix is used for its length only.
constexpr int kPrefixLength = 5;

// Set by the first request that came in a SOAP envelope.
bool soap_seen = false;

bool successful(const str& status) { return status.equals(kSuccess, static_cast<int>(sizeof(kSuccess) - 1), false); }

str parameter(const str& name, const str& text) { return csta_soap_parameter(name, text); }

str call_command(web_calls& calls, int type, const str& call, const str& second = str(), const str& target = str()) {
  return calls.remote_command(type, call, second, target, str());
}

// One call parameter; a missing one leaves the status empty.
str one_call(web_calls& calls, int type, const str& params, const char* name) {
  const str call = parameter(str(name), params);
  return call.empty() ? str() : call_command(calls, type, call);
}

str two_calls(web_calls& calls, int type, const str& params, const char* call_name, const char* other_name,
              bool target) {
  const str call = parameter(str(call_name), params);
  const str other = parameter(str(other_name), params);
  if (call.empty() || other.empty()) return str();
  return target ? call_command(calls, type, call, str(), other) : call_command(calls, type, call, other);
}

str make_call(webserver& ws, const str& params, str& content) {
  str status(kSuccess);
  const str calling = parameter(str("callingDevice"), params);
  const str called = parameter(str("calledDirectoryNumber"), params);
  if (!called.empty()) {
    if (!calling.empty()) {
      ws.identities().select_identity_for_address(calling);
      if (!ws.identities().usable_identity_address().equals(calling, false)) status = str("invalidCallingDeviceID");
    }
    if (successful(status)) status = ws.calls().remote_command(7, str(), str(), called, calling);
  }
  int id = 0;
  if (ws.calls().outgoing_call_id(id)) content = str(id, 0);
  return status;
}

str new_id() {
  int year, month, day, hour, minute, second;
  time_split_now(year, month, day, hour, minute, second);
  const uint32_t x = static_cast<uint32_t>(second * 17) % 256;
  const uint32_t y = static_cast<uint32_t>(minute * 19) % 256;
  const uint32_t z = static_cast<uint32_t>(hour * 23) % 256;
  // Unsigned arithmetic wraps without undefined behaviour; the product is
  // then read as a 32-bit signed number and its absolute value taken.
  const uint32_t a = 171u * x - 30269u * (x / 177u) + 1u;
  const uint32_t b = 172u * y - 30307u * (y / 176u) + 1u;
  const uint32_t c = 170u * z - 30323u * (z / 178u) + 1u;
  const uint32_t product = a * b * c;
  const uint32_t magnitude = (product & 0x80000000u) != 0 ? 0u - product : product;
  random_seed(magnitude);
  return str(static_cast<unsigned long>(magnitude), 0);
}

const char* const kActionSettings[] = {"action_incoming_url",      "action_outgoing_url",   "action_offhook_url",
                                       "action_onhook_url",        "action_missed_url",     "action_connected_url",
                                       "action_disconnected_url",  "action_unhold",         "action_hold",
                                       "action_transfer",          "action_blind_transfer", "action_attended_transfer",
                                       "action_firewall_test",     "action_prism_url"};

bool action_setting(const str& name) {
  for (const char* n : kActionSettings)
    if (name.equals(n, static_cast<int>(strlen(n)), true)) return true;
  return false;
}

str set_settings(const webserver& ws, const str& params) {
  settings& set = ws.store();
  str status(kSuccess);
  str text = params;
  for (;;) {
    text = text.trim(str(" \t\r\n"));
    if (text.empty()) break;
    const str piece = xml_tree::CutFirstElement(text);
    xml_tree element(piece, true);
    if (!element.IsValid()) break;
    const str tag = element.GetTagName();
    if (!(tag.length() > kPrefixLength && tag.substr(kPrefixLength).equals("Setting", 7, false))) {
      status = str("Invalid Setting");
      continue;
    }
    const str inner = element.GetInnerXml();
    const str name = parameter(str("name"), inner);
    const str value = parameter(str("value"), inner);
    const int id = set.find_setting(name);
    if (id == sid::no_setting || !action_setting(name) || ws.refuse_setting(name)) {
      status = str("Invalid Setting");
      break;
    }
    set.set_value(id, value);
  }
  return status;
}

str xml_push(web_screen& screen, const str& params) {
  const str document = parameter(str("document"), params).trim(str(" \t\r\n"));
  if (document.length() < 2 || document[0] != '"' || document[document.length() - 1] != '"')
    return str("Invalid XMLDocument");
  screen.mb_open_url(document.substr(1, document.length() - 2), true, WebUri());
  return str(kSuccess);
}

// Runs a recognised command; false when the name is none of them.
bool run_command(webserver& ws, const str& name, const str& params, str& command, str& status, str& content) {
  web_calls& calls = ws.calls();
  const bool legacy = ws.setting(sid::csta_legacy_control).equals("0", 1, true);
  struct entry {
    const char* name;
    bool legacy;
  };
  static const entry kCommands[] = {{"AnswerCall", true},   {"ClearConnection", true}, {"HoldCall", true},
                                    {"RetrieveCall", true}, {"TransferCall", true},    {"MakeCall", true},
                                    {"ClearCall", false},   {"SingleStepTransferCall", false},
                                    {"GetId", false},       {"GetSettings", false},    {"SetSettings", false},
                                    {"XmlPush", false},     {"FireTest", false}};
  for (const entry& e : kCommands) {
    if (e.legacy && !legacy) continue;
    if (!name.equals(e.name, static_cast<int>(strlen(e.name)), false)) continue;
    command = str(e.name);
    if (command == "AnswerCall") status = one_call(calls, 0, params, "callToBeAnswered");
    else if (command == "ClearConnection") status = one_call(calls, 1, params, "connectionToBeCleared");
    else if (command == "HoldCall") status = one_call(calls, 3, params, "callToBeHeld");
    else if (command == "RetrieveCall") status = one_call(calls, 4, params, "callToBeRetrieved");
    else if (command == "TransferCall") status = two_calls(calls, 5, params, "activeCall", "heldCall", false);
    else if (command == "MakeCall") status = make_call(ws, params, content);
    else if (command == "ClearCall") status = one_call(calls, 2, params, "callToBeCleared");
    else if (command == "SingleStepTransferCall")
      status = two_calls(calls, 6, params, "activeCall", "transferredTo", true);
    else if (command == "GetId") {
      content = new_id();
      command = str("SingleStepTransferCall");
      status = str(kSuccess);
    } else if (command == "GetSettings") {
      content = ws.store().csta_settings_xml();
      status = str(kSuccess);
    } else if (command == "SetSettings") {
      status = set_settings(ws, params);
    } else if (command == "XmlPush") {
      status = xml_push(ws.screen(), params);
    } else {
      ws.device().send_action_url(str("firewall_test"), str(), str(), 0);
      status = str(kSuccess);
    }
    return true;
  }
  return false;
}

}  // namespace

str csta_soap_body(const str& envelope) {
  if (envelope.empty()) return str();
  xml_tree root(envelope, true);
  if (!root.GetTagName().starts_with(str("SOAP-ENV:Envelope"), false)) return envelope;
  xml_tree body(root.GetInnerXml(), true);
  if (!body.GetTagName().equals("SOAP-ENV:Body", 13, false)) return str();
  soap_seen = true;
  return body.GetInnerXml();
}

str csta_soap_parameter(const str& name, const str& text) {
  str rest = text;
  for (;;) {
    rest = rest.trim(str(" \t\r\n"));
    if (rest.empty()) return str();
    const str piece = xml_tree::CutFirstElement(rest);
    xml_tree element(piece, true);
    const str tag = element.GetTagName();
    if (element.IsValid() && tag.length() >= name.length() &&
        tag.right(name.length()).equals(name, false))
      return xml_unescape(element.GetInnerXml());
    if (piece.empty()) return str();
  }
}

str csta_soap_reply(const str& command, const str& status, const str& content) {
  str out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  out += str::format("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%s\" xmlns:csta=\"%s\">\r\n", kSoapNamespace,
                     kCstaNamespace);
  out += " <SOAP-ENV:Body>\r\n";
  if (successful(status)) {
    out += "  <csta:" + command + "Response>" + content + "</csta:" + command + "Response>\r\n";
  } else {
    out += "  <SOAP-ENV:Fault>\r\n";
    out += "   <SOAP-ENV:faultcode>Client</SOAP-ENV:faultcode>\r\n";
    out += "   <SOAP-ENV:faultstring>CSTA Error</SOAP-ENV:faultstring>\r\n";
    out += "   <SOAP-ENV:detail>\r\n";
    out += str::format("    <csta:CSTAErrorCode xmlns:csta=\"%s\">\r\n", kCstaNamespace);
    out += "      <csta:operation>" + status + "</csta:operation>\r\n";
    out += "    </csta:CSTAErrorCode>\r\n";
    out += "   </SOAP-ENV:detail>\r\n";
    out += "  </SOAP-ENV:Fault>\r\n";
  }
  out += " </SOAP-ENV:Body>\r\n";
  out += "</SOAP-ENV:Envelope>\r\n";
  return out;
}

str csta_http_reply(const str& body, bool error) {
  return str(error ? "HTTP/1.1 500 Internal Server Error\r\n" : "HTTP/1.1 200 Ok\r\n") +
         "Server: qelt embedded\r\nCache-Control: no-cache\r\nContent-Type: text/xml\r\n" +
         str::format("Content-Length: %d\r\n\r\n", body.length()) + body;
}

str csta_soap_request(webserver& ws, const str& body) {
  str decoded;
  url_decode(decoded, body, true);
  const str inner = csta_soap_body(decoded);
  if (soap_seen && !inner.empty()) {
    xml_tree element(inner, true);
    const str tag = element.GetTagName();
    str command, status, content;
    if (tag.length() > kPrefixLength &&
        run_command(ws, tag.substr(kPrefixLength), element.GetInnerXml(), command, status, content))
      return csta_http_reply(csta_soap_reply(command, status, content), !successful(status));
  }
  // The page sits behind the web login.
  str answer;
  answer = ws.links().csta.handle_request(body, nullptr, str(), csta_trust::trusted);
  return csta_http_reply(answer, answer.contains(str("SOAP-ENV:Fault"), true));
}
