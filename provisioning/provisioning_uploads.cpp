// Placeholders of provisioning URLs and the list of further files that
// settings documents ask for.

#include "core/files.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "provisioning/provisioning_lists.h"
#include "settings/settings.h"
#include "tls/certificates.h"

namespace {

constexpr int kMaxMohBytes = 128000;

struct upload_entry {
  WebUri uri;
  UploadType type = UploadType::tmp;
  bool started = false;
};

list<upload_entry>& upload_list() {
  static list<upload_entry> entries;
  return entries;
}

const char* const kUploadNames[] = {
    "tmp", "moh", "defaults", "gui_xml_state_conference", "gui_xml_state_details", "gui_xml_state_holding",
    "gui_xml_state_settings", "gui_xml_addperson", "gui_xml_contactlist", "gui_xml_state_multicast",
    "gui_xml_state_multicast_file", "gui_xml_state_status_message_file", "gui_xml_call_lists_file",
    "gui_xml_call_lists_list_file", "gui_xml_contact_pool", "gui_xml_message_file", "gui_xml_call_lists_details",
    "gui_xml_edit_user", "gui_xml_templates", "gui_xml_presence", "gui_xml_broadsoft_acd_state_chooser",
    "gui_xml_decision", "gui_xml_pkeys", "gui", "font", "web", "certificates", "parammap", "MaxUploadType"};
constexpr int kUploadCount = static_cast<int>(sizeof kUploadNames / sizeof kUploadNames[0]);

// Where a received file of the type goes; null for none.
const char* upload_destination(UploadType type) {
  switch (type) {
    case UploadType::defaults: return "/qeltconfig/defaults.xml";
    case UploadType::gui_xml_state_conference: return "xml/gui/state_conference.xml";
    case UploadType::gui_xml_state_details: return "xml/gui/state_details.xml";
    case UploadType::gui_xml_state_holding: return "xml/gui/state_holding.xml";
    case UploadType::gui_xml_state_settings: return "xml/gui/state_settings.xml";
    case UploadType::gui_xml_addperson: return "xml/conference/addperson.xml";
    case UploadType::gui_xml_contactlist: return "xml/gui/contact_list.xml";
    case UploadType::gui_xml_state_multicast_file: return "xml/gui/state_multicast.xml";
    case UploadType::gui_xml_state_status_message_file: return "xml/gui/state_status_messages.xml";
    case UploadType::gui_xml_call_lists_file: return "xml/gui/call_lists.xml";
    case UploadType::gui_xml_call_lists_list_file: return "xml/gui/call_lists_list.xml";
    case UploadType::gui_xml_contact_pool: return "xml/gui/contact_pool.xml";
    case UploadType::gui_xml_message_file: return "xml/gui/message.xml";
    case UploadType::gui_xml_call_lists_details: return "xml/gui/call_lists_details.xml";
    case UploadType::gui_xml_edit_user: return "xml/gui/edit_user.xml";
    case UploadType::gui_xml_templates: return "xml/gui/templates.xml";
    case UploadType::gui_xml_presence:
    case UploadType::gui_xml_broadsoft_acd_state_chooser: return "xml/gui/broadsoft_acd_state_chooser.xml";
    case UploadType::gui_xml_decision: return "xml/gui/decision.xml";
    case UploadType::gui_xml_pkeys: return "xml/gui/pkeys.xml";
    default: return nullptr;
  }
}

str upload_type_name(UploadType type) {
  int n = static_cast<int>(type);
  return n >= 0 && n < kUploadCount ? str(kUploadNames[n]) : str();
}

// A relative destination lies under the web server's root.
str destination_path(const provisioning_host& h, const char* dest) {
  if (dest[0] == '/') return str(dest);
  str dir = h.page_dir();
  if (!dir.empty() && dir[dir.length() - 1] != '/') dir += '/';
  return dir + dest;
}

}  // namespace

UploadType upload_type_from_string(const str& text) {
  if (text.empty()) return UploadType::End;
  for (int i = 0; i < kUploadCount; ++i)
    if (text.equals(str(kUploadNames[i]), false)) return static_cast<UploadType>(i);
  return UploadType::End;
}

bool safe_file_name(const str& name) {
  if (name.empty() || name == "." || name.contains(str(".."), true)) return false;
  for (int i = 0; i < name.length(); ++i)
    if (name[i] == '/' || name[i] == '\\' || name[i] == '\0') return false;
  return true;
}

WebUri AddMacAddress(const provisioning_host& h, const WebUri& url) {
  str mac = host_setting(h, sid::mac);
  if (mac.empty()) return url;
  WebUri out = url;
  str base = url.GetBaseName(true);
  if (base.empty()) {
    out.AppendPath(mac);
  } else {
    out.SetBaseName(base + "-" + mac);
  }
  return out;
}

bool ProvisioningReplacements(provisioning_host& h, WebUri& url, int report_mac) {
  if (url.IsEmpty()) return false;
  log_printf(LOG_INFO, LOG_MOD_PHN, "ProvisioningReplacements: URL >%s<\n", url.ToString().c_str());
  WebUri base = h.provisioning().current_server;
  if (!base.IsSet()) {
    str server = host_setting(h, sid::setting_server);
    if (server.empty()) server = host_setting(h, sid::update_server);
    base = WebUri(server, false, false);
  }
  str text = url.ToString(true);
  const char* placeholder = text.contains(str("{prov_host}"), true)        ? "{prov_host}"
                            : text.contains(str("{prov_host_path}"), true) ? "{prov_host_path}"
                                                                           : nullptr;
  if (placeholder != nullptr) {
    if (!base.IsSet() || base.GetHost().empty()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "Nothing found to replace {prov_host} with, skipping URL >%s<\n",
                 url.ToString().c_str());
      url.Clear(true);
      return false;
    }
    if (uri_replace(url, str(placeholder), base.GetAuthority(), WebUri::kAuthority)) {
      if (str(placeholder) == "{prov_host_path}" && !base.GetPath().empty()) {
        str own = url.GetPath();
        url.SetPath(base.GetPath() + own, true);
      }
      if (!base.GetScheme().empty()) url.SetScheme(base.GetScheme());
      log_printf(LOG_INFO, LOG_MOD_PHN, "ProvisioningReplacements step 1 result: >%s<\n", url.ToString().c_str());
    }
  }
  bool mac_replaced = false;
  str mac = host_setting(h, sid::mac);
  if (url.ToString().contains(str("{mac}"), true) && uri_replace(url, str("{mac}"), mac, WebUri::kWhole)) {
    mac_replaced = true;
    log_printf(LOG_INFO, LOG_MOD_PHN, "ProvisioningReplacements step 2 result: >%s<\n", url.ToString().c_str());
  }
  WebUri replaced = h.replace_query_variables(url, str(), str());
  if (!(replaced == url)) {
    url = replaced;
    log_printf(LOG_INFO, LOG_MOD_PHN, "ProvisioningReplacements step 3 result: >%s<\n", url.ToString().c_str());
  }
  return report_mac ? mac_replaced : true;
}

void AddToUploadList(const WebUri& url, UploadType type) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "AddToUploadList: >%s< type: %s\n", url.ToString().c_str(),
             upload_type_name(type).c_str());
  upload_entry e;
  e.uri = url;
  e.type = type;
  upload_list().push_back(e);
}

int upload_list_length() { return upload_list().count(); }

namespace {

// The file an upload of the type is stored in, for a file named `name`
// where the server gave it; empty for the types read in memory.
str upload_file_path(const provisioning_host& h, UploadType type, const str& name) {
  if (type == UploadType::tmp) return str("/tmp/upload_") + name;
  if (type == UploadType::moh) return str("/mnt/moh.wav");
  if (const char* dest = upload_destination(type)) return destination_path(h, dest);
  return str();
}

void forget_upload(UploadType type, const str& url_text) {
  WebUri key(url_text, true, true);
  for (auto it = upload_list().begin(); it.valid(); ++it) {
    if (it->type == type && it->uri == key) {
      upload_list().erase(it);
      break;
    }
  }
}

void moh_file_stored(provisioning_host& h, const str& url_text) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: Write Moh File.\n");
  if (settings* set = h.store()) set->set_value(sid::upload_moh, url_text);
  h.reload_moh_file();
}

// The end of an upload fetched straight into its file.
void OnFileFetched(provisioning_host& h, const str& tag, int code) {
  str type_name, url_text;
  if (!tag.split_at(str("|"), type_name, url_text)) type_name = tag;
  UploadType type = upload_type_from_string(type_name);
  if (code < 200 || code > 299) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: Can not upload >%s<. Error >%d<!\n", url_text.c_str(), code);
  } else if (type == UploadType::moh) {
    moh_file_stored(h, url_text);
  }
  forget_upload(type, url_text);
}

// Files are fetched into their place in blocks; the types read in memory,
// and schemes the web client does not fetch, come whole to OnFileUpload.
void start_upload_fetch(provisioning_host& h, UploadType type, const WebUri& resolved, const str& tag) {
  const str name = resolved.GetFileName(true);
  const bool named = (type != UploadType::tmp && type != UploadType::moh) || safe_file_name(name);
  const str path = named ? upload_file_path(h, type, name) : str();
  if (!path.empty()) {
    const int cap = type == UploadType::moh ? kMaxMohBytes : write_file_limit(path);
    auto fetched = [&h](const WebUri&, const str& fetched_tag, int code, const str&) {
      OnFileFetched(h, fetched_tag, code);
    };
    if (h.provisioning().fetches.fetch_to_file(resolved, path, fetched, tag, cap)) return;
  }
  h.provisioning().fetches.fetch(
      resolved,
      [&h](const WebUri& url, const str& tag, int code, const str& body) { OnFileUpload(h, url, tag, code, body); },
      tag, 0);
}

}  // namespace

void start_upload_fetches(provisioning_host& h) {
  for (auto it = upload_list().begin(); it.valid(); ++it) {
    if (it->started) continue;
    WebUri resolved = it->uri;
    str text = it->uri.ToString();
    if (!ProvisioningReplacements(h, resolved, 0)) break;
    it->started = true;
    start_upload_fetch(h, it->type, resolved, upload_type_name(it->type) + "|" + text);
  }
}

bool WriteIt(const str& body, const str& path) {
  if (file_write(path, body)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "WriteIt: Wrote file %s sucessfully.\n", path.c_str());
    return true;
  }
  log_printf(LOG_ALERT, LOG_MOD_PHN, "WriteIt: Cannot write file %s !\n", path.c_str());
  return false;
}

void OnFileUpload(provisioning_host& h, const WebUri& url, const str& tag, int code, const str& body) {
  str type_name, url_text;
  if (!tag.split_at(str("|"), type_name, url_text)) type_name = tag;
  UploadType type = upload_type_from_string(type_name);
  if (code < 200 || code > 299) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: Can not upload >%s<. Error >%d<!\n", url_text.c_str(), code);
  } else if (type == UploadType::tmp || type == UploadType::moh) {
    str name = url.GetFileName(true);
    if (!safe_file_name(name)) {
      log_printf(LOG_ALERT, LOG_MOD_PHN, "OnFileUpload: Cannot build proper new file name for file: >%s< !\n",
                 url_text.c_str());
      return;
    }
    if (type == UploadType::tmp) {
      WriteIt(body, upload_file_path(h, type, name));
    } else {
      if (body.length() > kMaxMohBytes) {
        log_printf(LOG_FATAL, LOG_MOD_PHN, "OnFileUpload: moh file size %dkb is too large, allowed is %dkb!\n",
                   body.length(), kMaxMohBytes);
        return;
      }
      WriteIt(body, upload_file_path(h, type, name));
      moh_file_stored(h, url_text);
    }
  } else if (type == UploadType::certificates) {
    if (body.empty()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: certificate is empty.\n");
    } else {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: Received certificate.\n");
      tls::AddProvisionedCertificate(body);
    }
  } else if (type == UploadType::parammap) {
    if (body.empty()) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: TR069 parameter map is empty.\n");
    } else {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "OnFileUpload: Received TR069 parameter map.\n");
      h.provisioning().events.raise(&provisioning_events::param_map_provisioned, body);
    }
  } else if (const char* dest = upload_destination(type)) {
    WriteIt(body, destination_path(h, dest));
  } else {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "OnFileUpload: Unknown data type >%s< !\n", type_name.c_str());
  }
  forget_upload(type, url_text);
}
