// Reading values through the parameter map: literals, references to
// settings and to live state, and settings named directly by the path.

#include "core/files.h"
#include "core/log.h"
#include "settings/settings.h"
#include "tr69/param_parser.h"

namespace {

const char kBlank[] = " \t\r\n";
const char kGenericSwitch[] = "Device.X_Qelt_Enable_GenericParameters";
const char kGenericPrefix[] = "Device.X_Qelt.X_Qelt_";
constexpr int kGenericPrefixLength = 21;
constexpr int kMaxResolutions = 3;

// "on"/"true" read as "1", "off"/"false" as "0".
str on_off_digit(const str& value) {
  if (value == "on" || value == "true") return str("1");
  if (value == "off" || value == "false") return str("0");
  return value;
}

// The port of "host:port;params"; "5060" without a port.
str port_of(const str& value) {
  int colon = value.find(':');
  if (colon < 0) return str("5060");
  str port = value.substr(colon + 1);
  int end = port.find(':');
  if (end >= 0) port = port.left(end);
  end = port.find(';');
  if (end >= 0) port = port.left(end);
  return port;
}

}  // namespace

// A secret's value never leaves through the map.
str param_parser::setting_text(int id, int index) {
  settings* set = host_.store();
  if (set == nullptr) return str();
  if (index < 0) {
    if (settings::is_masked_name(set->record(id).name)) return str();
    return set->get_value(id);
  }
  if (settings::is_masked_name(set->array_record(id).name)) return str();
  return set->get_array_value(id, index);
}

int param_parser::voice_profile_number(const str& line_head) {
  int at = line_head.find(str("VoiceProfile"), true);
  if (at < 0) return -1;
  int dot = line_head.find('.', at);
  if (dot < 0) return -1;
  int n = 0;
  for (int i = dot + 1; i < line_head.length() && line_head[i] >= '0' && line_head[i] <= '9'; ++i)
    n = n * 10 + (line_head[i] - '0');
  return n;
}

str param_parser::special_value(const str& name, bool& found) {
  found = true;
  settings* set = host_.store();
  if (name.equals(str("serialnumber"), true)) return set != nullptr ? set->get_value(sid::mac).substr(6) : str();
  if (name.equals(str("PHA2_PRODUCT"), true)) return str("qelt456");
  if (name.equals(str("PHA2_VERSION"), true)) return str("qelt456-SIP 5.2.6.14.3");
  if (name.equals(str("DHCP"), true))
    return set != nullptr && parse_bool(set->get_value(sid::dhcp), true) ? str("DHCP") : str("Static");
  // The export of the settings keeps its secrets hidden.
  if (name.equals(str("CURRENT_CONFIG_FILE"), true)) return set != nullptr ? set->write_phone_settings_xml(true, false, true) : str();
  if (name.equals(str("UPTIME"), true)) {
    str up = file_read("/proc/uptime").field(0, ' ').trim(kBlank);
    return up.empty() ? str("0") : up;
  }
  if (name.equals(str("CURRENT_LOG"), true)) {
    str all;
    for (int i = 0;; ++i) {
      str l = log_get_line(i);
      if (l.empty()) break;
      all += l;
    }
    return all;
  }
  if (name.equals(str("LANGUAGES"), true)) return str("DE,EN");
  if (name.equals(str("CONNECTIONREQUESTURL"), true))
    return str("http://") + (set != nullptr ? set->get_value(sid::ip_adr) : str()) + ":7547";
  if (name.equals(str("MAX_IDENT"), true)) return str("12");
  if (name.equals(str("DNS"), true)) {
    str a = set != nullptr ? set->get_value(sid::dns_server1) : str();
    str b = set != nullptr ? set->get_value(sid::dns_server2) : str();
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "," + b;
  }
  if (name.equals(str("MAXSESSIONS"), true)) return str("36");
  found = false;
  return str();
}

str param_parser::special_key_value(const str& key, int n, const str& line_head, bool& found) {
  found = true;
  settings* set = host_.store();
  if (key.equals(str("LINESTATUS"), true)) {
    if (n < 0 || n >= kIdentityCount) return str("Error");
    return host_.line_status(n);
  }
  if (key.equals(str("LINECALLSTATE"), true)) {
    int profile = voice_profile_number(line_head);
    if (profile < 0) return str("Idle");
    return host_.line_call_state(profile + 1, n);
  }
  if (key.equals(str("LOGOFF"), true)) return str();
  if (set == nullptr) return str();
  if (key.equals(str("DTMFMETHOD"), true))
    return parse_bool(set->get_array_value(aid::user_dtmf_info, n), true) ? str("SIPInfo") : str("RFC2833, InBand");
  if (key.equals(str("STUNENABLE"), true)) return set->get_array_value(aid::stun_server, n).empty() ? str("0") : str("1");
  if (key.equals(str("USERDPSTRENABLE"), true)) return set->get_array_value(aid::user_dp_str, n).empty() ? str("0") : str("1");
  if (key.equals(str("REGISTRARSERVERPORT"), true)) return port_of(set->get_array_value(aid::user_host, n));
  if (key.equals(str("OUTBOUNDPROXYPORT"), true)) return port_of(set->get_array_value(aid::user_outbound, n));
  if (key.equals(str("REGISTRARSERVERTRANSPORT"), true)) {
    str proxy = set->get_array_value(aid::user_outbound, n);
    int semi = proxy.find(';');
    if (semi < 0) return str("UDP");
    return proxy.substr(semi + 1).field(0, ';');
  }
  found = false;
  return str();
}

str param_parser::replace_param(const str& line_head, const str& value) {
  bool whole = false;
  return resolve_one(line_head, value, whole);
}

str param_parser::resolve_one(const str& line_head, const str& value, bool& whole) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Replacing param %s.\n", value.c_str());
  int open = value.find('{');
  int close = open >= 0 ? value.find('}', open) : -1;
  if (open < 0 || close < 0) return value;
  str prefix = value.left(open);
  str ref = value.substr(open + 1, close - open - 1);
  str suffix = value.substr(close + 1);
  bool found = false;
  str special = special_value(ref, found);
  whole = found;
  if (found) return special;
  settings* set = host_.store();
  int bar = ref.find('|');
  if (bar < 0) {
    int id = set != nullptr ? set->find_setting(ref) : sid::no_setting;
    if (id == sid::no_setting) return str("NOTFOUND");
    return prefix + on_off_digit(setting_text(id, -1)) + suffix;
  }
  str key = ref.left(bar);
  str index_text = ref.substr(bar + 1);
  int index = index_text.is_number() ? index_text.to_int(-1) : -1;
  str keyed = special_key_value(key, index, line_head, found);
  whole = found;
  if (found) return keyed;
  int aid_ = set != nullptr ? set->find_array_setting(key) : aid::no_array_setting;
  if (aid_ == aid::no_array_setting || !set->array_in_range(aid_, index)) return str("NOTFOUND");
  return prefix + on_off_digit(setting_text(aid_, index)) + suffix;
}

str param_parser::get_parameter_value(const str& path, bool replace) {
  param_map_cursor c(map());
  param_line parsed;
  if (c.find_line(path) && parse_param_line(c.current, parsed)) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "get_parameter_value: found value %s for object %s\n",
               parsed.value.c_str(), path.c_str());
    if (!replace) return parsed.value;
    // References are taken from the map's text only: a value that a
    // setting brings in is not resolved again.
    str done;
    str todo = parsed.value;
    for (int i = 0; i < kMaxResolutions; ++i) {
      int open = todo.find('{');
      int close = open >= 0 ? todo.find('}', open) : -1;
      if (open < 0 || close < 0) break;
      bool whole = false;
      str resolved = resolve_one(parsed.head, todo.left(close + 1), whole);
      if (whole) return resolved;
      if (resolved.equals(str("NOTFOUND"), true)) return resolved;
      done += resolved;
      todo = todo.substr(close + 1);
    }
    return done + todo;
  }
  if (path.equals(str(kGenericSwitch), false)) return str("0");
  if (generic_enabled()) {
    settings* set = host_.store();
    str name = path.length() > kGenericPrefixLength ? path.substr(kGenericPrefixLength) : str();
    if (set != nullptr && path.starts_with(str(kGenericPrefix), true) && !name.empty()) {
      log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Generic parameters enabled. Checking for setting: %s.\n", name.c_str());
      int id = set->find_setting(name);
      if (id != sid::no_setting) {
        log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found %s in settings. Will return its value.\n", name.c_str());
        return setting_text(id, -1);
      }
      str base, index;
      split_indexed_name(name, base, index);
      int n = index.to_int(0);
      log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Generic parameters enabled. Checking for array setting: %s with Index %d.\n",
                 base.c_str(), n);
      int aid_ = set->find_array_setting(base);
      if (aid_ != aid::no_array_setting) {
        log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found %s in array settings. Will return its value.\n", base.c_str());
        return set->array_in_range(aid_, n) ? setting_text(aid_, n) : str();
      }
    }
  }
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "get_parameter_value: Could not find parameter value for object %s.\n",
             path.c_str());
  return str("NOTFOUND");
}

bool param_parser::generic_enabled() { return parse_bool(get_parameter_value(str(kGenericSwitch), false), false); }
