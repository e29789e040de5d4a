// Writing values through the parameter map: map literals, the settings a
// line refers to, settings named by the path, and the vendor paths that
// start an action. The check pass (apply false) changes nothing.

#include "core/log.h"
#include "settings/settings.h"
#include "tr69/param_parser.h"
#include "webclient/webclient.h"

namespace {

const char kGenericPrefix[] = "Device.X_Qelt.X_Qelt_";
constexpr int kGenericPrefixLength = 21;
constexpr int kReregisterDelayMs = 5000;

// The names the settings store handles through set_special_by_name.
bool is_special_setting_name(const str& name) {
  static const char* const names[] = {"server_managed_dnd_state", "vlan", "show_line_info", "headset_device",
                                      "user_presence_only", "dnd_mode", "dfks", "publish_presence"};
  for (const char* n : names)
    if (name.equals(str(n), true)) return true;
  return false;
}

// The setting reference of a dynamic value: the text inside its one pair
// of braces.
bool reference_of(const str& value, str& ref) {
  if (value.length() < 2 || value[0] != '{' || value[value.length() - 1] != '}') return false;
  ref = value.substr(1, value.length() - 2);
  return !ref.empty() && ref.find('{') < 0 && ref.find('}') < 0;
}

bool has_line_break(const str& value) {
  return value.find('\n') >= 0 || value.find('\r') >= 0 || value.find('\0') >= 0;
}

}  // namespace

bool param_parser::is_masked_path(const str& path) {
  if (path.contains(str("Password"), true) || path.contains(str("X_Qelt_HttpPass"), true)) return true;
  settings* set = host_.store();
  if (set == nullptr) return false;
  str name;
  if (path.starts_with(str(kGenericPrefix), true)) {
    name = path.substr(kGenericPrefixLength);
  } else {
    param_map_cursor c(map());
    param_line parsed;
    if (c.find_line(path) && parse_param_line(c.current, parsed)) reference_of(parsed.value, name);
  }
  if (name.empty()) return false;
  str base = name.field(0, '|');
  if (settings::is_masked_name(base)) return true;
  str split_base, index;
  split_indexed_name(name, split_base, index);
  return !split_base.empty() && settings::is_masked_name(split_base);
}

bool param_parser::reregister_enabled() {
  return parse_bool(get_parameter_value(str("Device.X_Qelt_ReregisterTrigger"), false), false);
}

int param_parser::set_parameter_value(const str& path, const str& value, const str& parameter_key, bool apply) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Setting parameter value %s for path %s and paramkey %s.\n",
             is_masked_path(path) ? "***" : value.c_str(), path.c_str(), parameter_key.c_str());
  if (!apply) log_printf(LOG_DEBUG2, LOG_MOD_TR69, "parameters will NOT be applied!");
  if (has_line_break(value)) return kFaultInvalidValue;
  if (path.starts_with(str(kGenericPrefix), true)) return set_generic(path, value, apply);
  int modifier = get_parameter_modifier(path);
  if (modifier == kParamNoLine) return kFaultInvalidName;

  if (path.equals(str("Device.X_Qelt_UpdateUrl"), false)) {
    if (value.empty()) return kFaultInvalidValue;
    if (!apply) return kParamOk;
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Update firmware from URL %s\n", value.c_str());
    settings* set = host_.store();
    if (set != nullptr) {
      set->set_value(sid::update_host_f, str(), true);
      set->RequestStoreToFlash();
    }
    host_.start_software_update(value);
    return kParamOk;
  }
  if (path.equals(str("Device.X_Qelt_UploadGUI"), false) || path.equals(str("Device.X_Qelt_UploadWeb"), false))
    return kFaultNotWritable;
  if (path.equals(str("Device.X_Qelt_ConfigUrl"), false) || path.equals(str("Device.X_Qelt_ParamMapUrl"), false)) {
    if (value.empty()) return kFaultInvalidValue;
    WebUri uri(value, true);
    if (uri.GetHost().empty()) return kFaultInvalidValue;
    if (!apply) return kParamOk;
    if (path.equals(str("Device.X_Qelt_ConfigUrl"), false))
      host_.fetch_settings(uri);
    else
      host_.fetch_param_map(uri);
    return kParamOk;
  }
  if (path.contains(str("OutboundProxyPort"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "OutboundProxyPort shall be set. \n");
    param_map_cursor c(map());
    param_line parsed;
    str ref;
    if (c.find_line(path) && parse_param_line(c.current, parsed) && reference_of(parsed.value, ref) &&
        ref.find('|') >= 0 && ref.field(1, '|').to_int(0) != 0)
      return set_outbound_proxy_port(parsed, value, apply);
    log_printf(LOG_NOTICE, LOG_MOD_TR69,
               "Could not set OutboundProxyPort as not index could be extracted from the param_map\n");
  }
  return set_mapped(path, value, parameter_key, modifier, apply);
}

int param_parser::set_generic(const str& path, const str& value, bool apply) {
  if (!generic_enabled()) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Generic parameter handling is not enabled.");
    return kFaultInvalidName;
  }
  settings* set = host_.store();
  if (set == nullptr) return kFaultInvalidName;
  str name = path.substr(kGenericPrefixLength);
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Generic parameters enabled. Checking for setting: %s.\n", name.c_str());
  str base, index_text;
  split_indexed_name(name, base, index_text);
  if (base.empty()) base = name;
  int index = index_text.empty() ? -1 : index_text.to_int(-1);
  if (is_special_setting_name(base)) {
    if (!apply) return kParamOk;
    str value_copy = value;
    set->set_special_by_name(base, index, value_copy);
    return kParamOk;
  }
  int id = set->find_setting(name);
  if (id != sid::no_setting) {
    if (!set->is_writable(id)) return kFaultNotWritable;
    if (!apply) return kParamOk;
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found %s in settings. Will return its value.\n", name.c_str());
    suppress_notify = 1;
    bool done = set->set_any_value(value, id, -1);
    suppress_notify = 0;
    return done ? kParamOk : kFaultInvalidValue;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Generic parameters enabled. Checking for array setting: %s with Index %d.\n",
             base.c_str(), index);
  int aid_ = set->find_array_setting(base);
  if (aid_ == aid::no_array_setting || !set->array_in_range(aid_, index)) return kFaultInvalidName;
  if (!set->array_is_writable(aid_, index)) return kFaultNotWritable;
  if (!apply) return kParamOk;
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found %s in array settings. Will return its value.\n", base.c_str());
  bool done = set->set_any_value(value, aid_, index);
  check_reregister(aid_, index);
  return done ? kParamOk : kFaultInvalidValue;
}

int param_parser::set_outbound_proxy_port(const param_line& line, const str& value, bool apply) {
  str ref;
  reference_of(line.value, ref);
  int index = ref.field(1, '|').to_int(0);
  settings* set = host_.store();
  if (set == nullptr || !set->array_in_range(aid::user_outbound, index)) return kFaultInvalidName;
  if (!value.is_number() || value.to_int(0) <= 0 || value.to_int(0) > 65535) return kFaultInvalidValue;
  if (!apply) return kParamOk;
  str proxy = set->get_array_value(aid::user_outbound, index);
  str transport;
  if (proxy.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Using dummy outboundproxy to set the outboundproxyport\n");
    proxy = "dummyoutbound";
  } else if (proxy.find(':') >= 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Removing old outboundproxyport\n");
    int semi = proxy.find(';');
    if (semi >= 0) transport = proxy.substr(semi + 1).field(0, ';');
    proxy = proxy.left(proxy.find(':'));
    if (proxy.find(';') >= 0) proxy = proxy.left(proxy.find(';'));
  }
  proxy += ":";
  proxy += value;
  if (!transport.empty()) {
    proxy += ";";
    proxy += transport;
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Set new OutboundProxyPort %s\n", proxy.c_str());
  set->set_array_value(aid::user_outbound, index, proxy);
  set->RequestStoreToFlash();
  if (reregister_enabled()) check_reregister(aid::user_outbound, index);
  return kParamOk;
}

int param_parser::set_mapped(const str& path, const str& value, const str& parameter_key, int modifier,
                             bool apply) {
  if (modifier == kParamUnsupported) {
    if (apply) log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Sent 9005 for Parameter :: %s\n", path.c_str());
    return kFaultInvalidName;
  }
  if (modifier == kParamReadOnly) return kFaultNotWritable;
  settings* set = host_.store();
  param_map_cursor c(map());
  param_line parsed;
  if (!c.find_line(path) || !parse_param_line(c.current, parsed)) return kFaultInvalidName;
  if (parsed.value.find('{') >= 0) {
    str ref;
    if (set == nullptr || !reference_of(parsed.value, ref)) return kFaultNotWritable;
    int bar = ref.find('|');
    if (bar >= 0) {
      int aid_ = set->find_array_setting(ref.left(bar));
      int index = ref.substr(bar + 1).to_int(-1);
      if (aid_ == aid::no_array_setting || !set->array_in_range(aid_, index)) return kFaultInvalidName;
      if (!set->array_is_writable(aid_, index)) return kFaultNotWritable;
      if (!apply) return kParamOk;
      set->set_array_value(aid_, index, value);
      set->RequestStoreToFlash();
      if (reregister_enabled()) {
        log_printf(LOG_NOTICE, LOG_MOD_TR69, "Reregistering accounts.\n");
        check_reregister(aid_, index);
      } else {
        log_printf(LOG_NOTICE, LOG_MOD_TR69, "Not reregistering accounts as this is turned off in param map.\n");
      }
    } else {
      int id = set->find_setting(ref);
      if (id == sid::no_setting) return kFaultInvalidName;
      if (!set->is_writable(id)) return kFaultNotWritable;
      if (!apply) return kParamOk;
      suppress_notify = 1;
      set->set_value(id, value);
      suppress_notify = 0;
      set->RequestStoreToFlash();
      log_printf(LOG_NOTICE, LOG_MOD_TR69,
                 reregister_enabled() ? "Reregistering accounts.\n"
                                      : "Not reregistering accounts as this is turned off in param map.\n");
    }
    set_parameter_key(parameter_key);
  } else {
    if (!apply) return kParamOk;
    if (!update_value(path, value, true, true)) return kFaultInvalidValue;
    set_parameter_key(parameter_key);
  }
  if (path.equals(str("Device.ManagementServer.PeriodicInformInterval"), false))
    host_.schedule_periodic_inform(value.to_int(0));
  return kParamOk;
}

bool param_parser::set_parameter_key(const str& key) {
  return update_value(str("Device.ManagementServer.ParameterKey"), key, true, true);
}

void param_parser::check_reregister(int array, int index) {
  if (array == aid::fkey || array == aid::fkey_context || array == aid::fkey_label) return;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Reregistering line %d in 5 seconds\n", index);
  reregister_lines.insert(index);
  timeout::start(reregister_timer, "tr69/param_parser.cpp", 634,
                 "void param_parser::check_reregister(setting_array_name, int)", kReregisterDelayMs,
                 &param_parser::on_reregister_timer, 0, this, nullptr);
}

void param_parser::on_reregister_timer(void* self, void*) {
  auto* p = static_cast<param_parser*>(self);
  std::set<int> lines;
  lines.swap(p->reregister_lines);
  for (int line : lines) p->host_.reregister_line(line);
}

void param_parser::param_map_downloaded(const WebUri& uri, int code, const str& body) {
  if (code == 200 && !body.empty() && body.find('\n') >= 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Loading parameter map from %s\n", webclient::uri_for_log(uri).c_str());
    set_map(body, str(), true);
    return;
  }
  log_printf(LOG_FATAL, LOG_MOD_TR69, "Failed loading parameter map from %s\n", webclient::uri_for_log(uri).c_str());
}
