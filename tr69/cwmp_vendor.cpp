// The vendor requests of the ACS: download types, web content, defaults
// file and minibrowser content.

#include "core/files.h"
#include "core/log.h"
#include "settings/settings.h"
#include "tr69/cwmp_request.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

namespace {

constexpr int kFetchTimeoutMs = 30000;

// The first element child of `parent` named `name` (case ignored), or null.
const xml_tree* child_named(const xml_tree* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  for (const xml_tree* c : cwmp_elements(*parent))
    if (c->GetTagName().equals(str(name), false)) return c;
  return nullptr;
}

}  // namespace

void tr69::handle_get_download_types(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "ACS requested information about available Download File Types.");
  str body = "<" + method_name + "Response>";
  for (const char* type : {"Firmware", "Configuration", "X 02A3C5 ParameterMap"})
    body += str("<string>") + type + "</string>\n";
  body += "</" + method_name + "Response>";
  send_answer(request.GetCwmpId(), body);
}

void tr69::handle_customize(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 Qelt Customization");
  send_fault(9000, request.GetCwmpId());
}

void tr69::handle_get_web_content(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 Qelt Webcontent");
  const str id = request.GetCwmpId();
  const cwmp_request r(request.GetBody());
  const xml_tree* url = child_named(r.method, "URL");
  if (url == nullptr) {
    log_printf(0, LOG_MOD_TR69, "Qelt Webcontent :: No URL specified.");
    send_fault(9003, id);
    return;
  }
  const str path = url->GetText().trim();
  // Only a page of the phone's own web server: a path, never a host.
  if (!path.starts_with(str("/"), true) || path.starts_with(str("//"), true) || path.find('@') >= 0 ||
      path.find('\\') >= 0) {
    log_printf(0, LOG_MOD_TR69, "Qelt Webcontent :: No URL specified.");
    send_fault(9003, id);
    return;
  }
  WebUri uri(str("127.0.0.1") + path, true, true);
  if (setting(sid::webserver_type).equals(str("https"), false)) {
    uri.SetScheme(str("https"));
    uri.SetPort(setting(sid::https_port).to_int(443));
  } else {
    uri.SetScheme(str("http"));
    uri.SetPort(setting(sid::http_port).to_int(80));
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Qelt Webcontent :: Fetching URL %s.", uri.ToString().c_str());
  host_.http_request(uri, str("GET"), str(), str(), answer_to(&tr69::on_web_content), id, kFetchTimeoutMs, false, false, false,
                     0);
}

void tr69::on_web_content(const WebUri&, const str& tag, int code, const str& body) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Qelt Webcontent response code %i", code);
  if (code > 400) {
    log_printf(0, LOG_MOD_TR69, "Qelt WebContent Error (%i) ", code);
    send_fault(9002, tag);
    return;
  }
  send_answer(tag, "<cwmp:X_Qelt_GetWebContentResponse>" + xml_escape(body, false, false, false) +
                          "</cwmp:X_Qelt_GetWebContentResponse>");
}

void tr69::handle_defaults(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 %s", method_name.c_str());
  const cwmp_request r(request.GetBody());
  // Each struct holds settings three elements at a time.
  std::vector<std::vector<const xml_tree*>> structs;
  size_t count = 0;
  for (const xml_tree* item : r.items()) {
    if (!item->GetTagName().contains(str("ParameterValueStruct"), true)) continue;
    structs.push_back(cwmp_elements(*item));
    count += (structs.back().size() + 1) / 3;
  }
  if (count > static_cast<size_t>(kMaxParameters)) {
    resources_exceeded(request.GetCwmpId(), static_cast<int>(count));
    return;
  }
  str file = "<settings><phone-settings>";
  for (const auto& parts : structs) {
    for (size_t i = 0; i + 1 < parts.size(); i += 3) {
      const str name = cwmp_inner(*parts[i]);
      const str value = cwmp_value(*parts[i + 1]);
      str perm = i + 2 < parts.size() ? cwmp_inner(*parts[i + 2]) : str();
      if (perm.empty()) perm = str("RW");
      log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Name  :: %s", name.c_str());
      log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Value :: %s", settings::is_password_name(name) ? "***" : value.c_str());
      log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Perm  :: %s", perm.c_str());
      // A name that is no plain element name would break the file.
      bool plain = !name.empty();
      for (int k = 0; k < name.length(); ++k) {
        const char c = name[k];
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
      }
      if (!plain) continue;
      file += "<" + name + " perm=" + xml_quote_attribute(perm) + ">" + xml_escape(value, false, false, false) + "</" +
              name + ">";
    }
  }
  file += "</phone-settings></settings>";
  const bool written = file_write(str("/qeltconfig/defaults.xml"), file);
  if (written)
    log_printf(LOG_INFO, LOG_MOD_TR69, "Wrote defaults sucessfully.");
  else
    log_printf(LOG_ALERT, LOG_MOD_TR69, "Cannot write defaults!");
  send_answer(request.GetCwmpId(), "<" + method_name + "Response><Status>" + str(written ? 1 : 0, 0) + "</Status></" +
                                       method_name + "Response>");
}

void tr69::handle_minibrowser(const soap_envelope& request) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "ACS sent Minibrowser Content");
  const cwmp_request r(request.GetBody());
  const str document = r.method != nullptr ? r.method->GetText() : str();
  if (!setting_on(sid::xml_notify)) {
    send_fault(9001, request.GetCwmpId());
    return;
  }
  host_.show_xml(document);
  send_answer(request.GetCwmpId(),
              "<" + method_name + "Response><Status>1</Status></" + method_name + "Response>");
}
