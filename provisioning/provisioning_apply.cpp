// Applying a received settings file: an XML settings document or an old
// style file of "name: value" lines, and the redirection it may carry.

#include "core/log.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "settings/document_check.h"
#include "settings/settings.h"

namespace {

void mark_finished(settings& set) {
  set.set_finished(true);
  set.set_force_write(false);
}

// One "name<flag>: value" line of an old-style file.
void apply_old_line(settings& set, const str& line, bool manual) {
  str name, value;
  if (!line.split_at(str(":"), name, value)) name = line;
  name = name.trim();
  value = value.trim();
  if (name.length() >= 2 && name[0] == '"' && name[name.length() - 1] == '"') name = name.substr(1, name.length() - 2);
  str perm("R");
  bool only_default = false;
  char flag = name.empty() ? '\0' : name[name.length() - 1];
  if (flag == '!' || flag == '$' || flag == '#' || flag == '&') {
    name = name.left(name.length() - 1);
    if (flag == '!') {
      perm = "RW";
      only_default = !manual;
    } else if (flag == '$') {
      perm = "RW";
    } else if (flag == '#') {
      perm = "-";
    }
  }
  if (name.equals(str("reset_settings"), false)) {
    set.reset_to_defaults(value);
    return;
  }
  int id = set.find_setting(name);
  if (id != sid::no_setting) {
    if (only_default && !set.is_default(id)) return;
    set.set_value_with_perm(id, value, perm, false);
    return;
  }
  str base, index_text;
  split_indexed_name(name, base, index_text);
  int aid_ = base.empty() ? aid::no_array_setting : set.find_array_setting(base);
  int index = index_text.to_int(-1);
  if (aid_ == aid::no_array_setting || !set.array_in_range(aid_, index)) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "gui_object::on_old_conf: Unknown setting name %s\n", name.c_str());
    return;
  }
  if (only_default && !set.array_is_default(aid_, index)) return;
  set.set_array_value_with_perm(aid_, index, value, perm, false);
}

}  // namespace

void apply_old_style_settings(provisioning_host& h, const str& text, bool manual) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Config setup: found old style settings\n");
  provisioning_data& p = h.provisioning();
  settings* set = h.store();
  if (set == nullptr) return;
  if (!p.queue.empty()) {
    // Only a waiting file of this phone's own MAC address is still fetched.
    WebUri front = p.queue.front();
    str mac = set->get_value(sid::mac);
    bool keep = !mac.empty() && front.ToString(true).contains(mac, true) && uri_is_usable(front);
    p.queue.clear();
    if (keep) p.queue.push_back(front);
    p.queue.push_back(WebUri(kDummyUrl, true, true));
  }
  str rest = text;
  while (!rest.empty()) {
    int end = rest.find_first_of("\r\n");
    str line = end >= 0 ? rest.left(end) : rest;
    rest = end >= 0 ? rest.substr(end + 1) : str();
    line = line.trim(" \t\r\n");
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '<') continue;
    apply_old_line(*set, line, manual);
  }
}

bool provisioned_file_storable(provisioning_host& h, const WebUri& url, const str& text) {
  settings* set = h.store();
  if (set == nullptr || !looks_like_xml(text)) return true;
  str reason;
  settings_document_fault fault = check_settings_document(*set, text, false, reason);
  if (fault == settings_document_fault::none || fault == settings_document_fault::not_settings) return true;
  log_printf(LOG_ERROR, LOG_MOD_PHN, "Config setup: refusing the settings file from %s, nothing applied: %s\n",
             url.GetHostPort().c_str(), reason.c_str());
  return false;
}

bool apply_provisioned_settings(provisioning_host& h, const str& text, bool manual) {
  settings* set = h.store();
  if (set == nullptr) return false;
  provisioning_data& p = h.provisioning();
  if (!h.reload_requested()) set->set_finished(false);
  set->set_force_write(true);
  set->replace_dialplan = 1;
  str old_server = set->get_value(sid::setting_server);
  if (p.url_without_scheme && p.tftp_fetch_made) {
    p.url_without_scheme = false;
    const WebUri marker(kDummyUrl, true, true);
    for (auto it = p.queue.begin(); it.valid();) {
      if (!it->HasScheme(str("tftp")) && !(it->GetFullPath() == marker.GetFullPath()))
        it = p.queue.erase(it);
      else
        ++it;
    }
  }
  if (set->read_xml_text(text, 0) == 0)
    apply_old_style_settings(h, text, manual);
  else
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Config setup: found xml style settings\n");
  str new_server = set->get_value(sid::setting_server);
  const WebUri redirection(str(kDefaultRedirectionUrl), true, true);
  p.last_successful =
      !p.source_type.equals(str("redirection"), false) || !(WebUri(new_server, true, true) == redirection);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "last prov successful:%d; uri: >%s<; default uri: >%s<\n",
             p.last_successful ? 1 : 0, new_server.c_str(), kDefaultRedirectionUrl);
  if (manual || new_server.equals(old_server, false)) return false;
  WebUri target(new_server, true, true);
  mark_finished(*set);
  if (target.IsSet()) {
    p.current_server = target;
    provisioning_fetch_settings(h, target, false);
    return true;
  }
  // An emptied redirection: go on with the files still queued.
  return false;
}
