#include "contacts/ocip_client.h"

#include <ctime>

#include "contacts/contact_server.h"
#include "core/encode.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/lpcp_link.h"
#include "crypto/digest.h"
#include "settings/settings.h"
#include "xml/xml_tree.h"

#define OCIP_LOG(level, ...)                                                       \
  do {                                                                             \
    if (log_get_level(0) >= (level)) log_printf((level), LOG_MOD_PHN, __VA_ARGS__); \
  } while (0)

namespace {

// Text content of an element.
str element(const char* name, const str& value) {
  return str("<") + name + ">" + xml_escape(value, false, false, true) + "</" + name + ">";
}

bool has_type(const str& pdu, const char* response) {
  return pdu.find(str("xsi:type=\"") + response + "\"", true) >= 0;
}

int hits_limit(const str& hits) { return hits.empty() ? 50 : hits.to_int(0); }

const str kEndMarker("</directoryTable></command></BroadsoftDocument>");

}  // namespace

str ocip_client::setting(int id) { return store_.get_value(id); }

void ocip_client::send_lpcp(lpcp_writer& w, const str& body) {
  str message = w.finish();
  if (message.empty()) return;  // a header was refused
  link_.send(message + body);
}

const str& ocip_client::tunnel_name() {
  static const str name("OCIP0 1");
  return name;
}

str ocip_client::document(const char* type, const str& elements) const {
  return str("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") +
         "<BroadsoftDocument protocol=\"OCI\" xmlns=\"C\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
         "<sessionId xmlns=\"\">" + xml_escape(session_id, false, false, true) + "</sessionId>" +
         "<command xsi:type=\"" + type + "\" xmlns=\"\">" + elements + "</command></BroadsoftDocument>";
}

void ocip_client::send_pdu(const str& body) {
  lpcp_writer w(str("TUNNEL TCP PDU"));
  w.header(str("Name"), tunnel_name());
  w.header(str("Content-Length"), body.length());
  w.header(str("CSeq"), link_.next_cseq());
  send_lpcp(w, body);
}

void ocip_client::connect(const str& address) {
  password = setting(sid::ocip_password);
  user_id = setting(sid::ocip_username);
  session_id = setting(sid::mac) + "," + str(static_cast<unsigned long>(time(nullptr)), 0);
  remote_address = address;
  reassembly = str();
  OCIP_LOG(8, "Trying to connect to the OCI-P server\n");
  lpcp_writer w(str("TUNNEL TCP RSETUP"));
  w.header(str("Name"), tunnel_name());
  w.header(str("Content-Length"), 0);
  w.header(str("Remote"), remote_address);
  w.header(str("CSeq"), link_.next_cseq());
  send_lpcp(w);
  connection_state = 1;
  send_authentication_request();
}

void ocip_client::send_authentication_request() {
  authentication_request = document("AuthenticationRequest", element("userId", user_id));
  send_pdu(authentication_request);
}

void ocip_client::send_login_request(const str& pdu) {
  str nonce, rest;
  str after_open;
  const int open = pdu.find(str("<nonce>"), true);
  if (open >= 0) after_open = pdu.substr(open + 7);
  after_open.split_at(str("</nonce>"), nonce, rest);
  const str h = hex_encode(sha1_digest(password), false);
  const str signed_password = md5_hex(nonce + ":" + h);
  login_request = document("LoginRequest13mp10", element("userId", user_id) + element("signedPassword", signed_password));
  send_pdu(login_request);
}

void ocip_client::logout() {
  OCIP_LOG(8, "Trying to log off from OCI-P connection.\n");
  logout_request = document("LogoutRequest", element("userId", user_id));
  send_pdu(logout_request);
}

void ocip_client::close() {
  if (logged_in) logout();
  OCIP_LOG(8, "Close OCI-P TCP connection\n");
  lpcp_writer w(str("TUNNEL TCP CLOSE"));
  w.header(str("Name"), tunnel_name());
  w.header(str("Content-Length"), 0);
  w.header(str("CSeq"), link_.next_cseq());
  send_lpcp(w);
  logged_in = 0;
  reassembly = str();
}

void ocip_client::lookup(const str& name) {
  OCIP_LOG(8, "OCI-P lookup request for %s\n", name.c_str());
  pending_name = name;
  if (logged_in) send_detailed_search_request(name);
  else lookup_pending = 1;
}

void ocip_client::send_detailed_search_request(const str& name) {
  lookup_pending = 0;
  str elements = element("userId", user_id) + element("includeCommonPhoneList", "true") +
                 element("responseSizeLimit", str(hits_limit(setting(sid::ocip_max_hits)), 0));
  if (!name.empty())
    elements += str("<searchCriteriaUserLastName>") + element("mode", "Starts With") + element("value", name) +
                element("isCaseInsensitive", "true") + "</searchCriteriaUserLastName>";
  str doc = document("UserPhoneDirectoryGetListRequest", elements);
  OCIP_LOG(5, "send_detailed_search_request : %s \n", doc.c_str());
  send_pdu(doc);
}

void ocip_client::send_search_request(const str& text) {
  str elements = element("userId", user_id);
  if (!text.empty()) elements += element("nameSearchString", text);
  send_pdu(document("UserPhoneDirectoryGetSearchedListRequest", elements));
}

void ocip_client::set_callback(result_callback cb, void* data) {
  callback = cb;
  callback_data = data;
}

bool ocip_client::is_configured() const {
  for (int i = 1; i <= 12; ++i)
    if (store_.get_array_value(aid::user_server_type, i) == "broadsoft") return true;
  return false;
}

void ocip_client::on_receive(const str& data) {
  if (has_type(data, "AuthenticationResponse")) {
    OCIP_LOG(8, "OCI-P authentication successful\n");
    send_login_request(data);
    return;
  }
  if (has_type(data, "LoginResponse13mp10")) {
    logged_in = 1;
    OCIP_LOG(5, "OCI-P Login successful\n");
    if (lookup_pending) send_detailed_search_request(pending_name);
    return;
  }
  if (has_type(data, "UserPhoneDirectoryGetSearchedListResponse") || has_type(data, "UserPhoneDirectoryGetListResponse") ||
      !reassembly.empty()) {
    OCIP_LOG(8, "OCI-P searched results received.\n");
    if (reassembly.length() + data.length() > kMaxResponse) {
      OCIP_LOG(3, "OCI-P response too large, dropped\n");
      reassembly = str();
      return;
    }
    reassembly += data;
    const int end = reassembly.find(kEndMarker, true);
    if (end < 0) return;
    const str whole = reassembly.left(end + kEndMarker.length());
    reassembly = str();
    xml_tree doc(whole, true);
    if (callback != nullptr) callback(doc, callback_data);
    return;
  }
  if (data.find(str("ErrorResponse"), true) >= 0) {
    if (data.find(str("password"), true) >= 0 || data.find(str("login"), true) >= 0) {
      logged_in = 0;
      OCIP_LOG(5, "OCI-P Login failed!\n");
      request_credentials();
    } else {
      on_error_response(data);
    }
  }
}

void ocip_client::on_error_response(const str& pdu) {
  xml_tree doc(pdu, true);
  list<str> path{str("command")};
  auto command = doc.FindPath(path);
  if (doc.GetTagName() != "BroadsoftDocument" || !command.valid()) return;
  str message;
  for (const xml_tree& summary : command->GetChildren("summary"))
    message += summary.GetTagName() + ": " + summary.GetInnerXml() + "\n";
  OCIP_LOG(5, "OCI-P Error Response: %s\n", message.c_str());
  prompts_.show_error(message);
}

void ocip_client::request_credentials() {
  prompts_.request_credentials(*this, setting(sid::ocip_username), setting(sid::ocip_password));
}

int ocip_client::on_credentials(void* self, const str& text, const str& step, int confirmed) {
  // A cancelled prompt leaves the client logged out: the next search
  // starts a fresh session.
  if (!confirmed || self == nullptr) return 1;
  ocip_client& client = *static_cast<ocip_client*>(self);
  if (step == "user") {
    client.store_.set_value(sid::ocip_username, text);
  } else if (step == "pwd") {
    client.store_.set_value(sid::ocip_password, text);
    client.connect_to_server();
  }
  return 1;
}

str ocip_client::server_address(bool ask) {
  const str host = contact_server_host(&dns_, setting(sid::ocip_server), &ocip_client::on_server_resolved, this, ask);
  if (host.empty()) return str();
  str port = setting(sid::ocip_port);
  if (port.empty()) port = "2208";
  return host + ":" + port;
}

void ocip_client::connect_to_server() {
  const str address = server_address(true);
  if (!address.empty()) connect(address);
}

// The client outlives the resolver (the phone holds both), so the answer
// never finds it gone.
void ocip_client::on_server_resolved(void*, void* self) {
  ocip_client& client = *static_cast<ocip_client*>(self);
  const str address = client.server_address(false);
  if (!address.empty()) client.connect(address);
}
