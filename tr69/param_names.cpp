// Parameter names and attributes of the map, change notification, the two
// time stamps the map keeps, and object instances.

#include <set>
#include <string>

#include "core/log.h"
#include "settings/settings.h"
#include "tr69/param_parser.h"

namespace {

constexpr int kMaxInstances = 100;

str name_entry(const str& name, const char* writable) {
  return str("<ParameterInfoStruct><Name>") + name + "</Name><Writable>" + writable +
         "</Writable></ParameterInfoStruct>";
}

int notification_of(int modifier) {
  if (modifier == kParamPassive) return 1;
  if (modifier == kParamActive) return 2;
  return 0;
}

const char* modifier_text(int code) {
  switch (code) {
    case kParamPassive:
      return "=";
    case kParamActive:
      return "*=";
    case kParamSilent:
      return "$=";
    default:
      return nullptr;
  }
}

bool is_partial(const str& path) { return path.length() > 0 && path[path.length() - 1] == '.'; }

// The text after the object path up to the next ".", when that is a
// decimal number; empty otherwise.
str instance_number(const str& path, const str& object_path) {
  if (!path.starts_with(object_path, true)) return str();
  str rest = path.substr(object_path.length());
  int dot = rest.find('.');
  if (dot <= 0) return str();
  str number = rest.left(dot);
  return number.is_number() ? number : str();
}

}  // namespace

str param_parser::GetParameterNames(const str& path, bool next_level) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "GetParameterNames(%s)\n", path.c_str());
  bool partial = is_partial(path);
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "PartialPath = %i, NextLevel = %i\n", partial ? 1 : 0, next_level ? 1 : 0);
  if (path.empty() && next_level) return str("<ParameterList soap-enc:arrayType=\"cwmp:ParameterInfoStruct[1]\">") +
                                         name_entry(str("Device."), "0") + "</ParameterList>";
  str entries;
  int count = 0;
  list<str> seen;
  param_map_cursor c(map());
  param_line parsed;
  while (c.find_line(path)) {
    if (!parse_param_line(c.current, parsed)) continue;
    bool read_only = parsed.modifier == kParamReadOnly;
    if (partial && next_level) {
      str below = parsed.path.substr(path.length());
      int dot = below.find('.');
      str entry = path + (dot >= 0 ? below.left(dot + 1) : below);
      bool known = false;
      for (auto it = seen.begin(); it.valid(); ++it)
        if (it->equals(entry, true)) known = true;
      if (known) continue;
      seen.push_back(entry);
      entries += name_entry(entry, read_only ? "false" : "true");
    } else {
      entries += name_entry(parsed.path, read_only ? "0" : "1");
    }
    ++count;
  }
  if (count == 0) return str("FAULT");
  return str("<ParameterList soap-enc:arrayType=\"cwmp:ParameterInfoStruct[") + str(count, 0) + "]\">" + entries +
         "</ParameterList>";
}

list<str> param_parser::get_names_for_partial_path(const str& path) {
  list<str> names;
  param_map_cursor c(map());
  param_line parsed;
  while (c.find_line(path)) {
    if (!parse_param_line(c.current, parsed)) continue;
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "get_names_for_partial_path: found %s\n", parsed.path.c_str());
    names.push_back(parsed.path);
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "get_names_for_partial_path: found %i names for path \n", names.count());
  return names;
}

str param_parser::get_parameter_attribute_struct(const str& path) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Gettting parameter attribute struct for parameter path %s.\n", path.c_str());
  param_map_cursor c(map());
  param_line parsed;
  if (!c.find_line(path) || !parse_param_line(c.current, parsed)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "get_parameter_attribute_struct: could not find path %s.\n", path.c_str());
    return str();
  }
  return str("<ParameterAttributeStruct><Name>") + parsed.path + "</Name><Notification>" +
         str(notification_of(parsed.modifier), 0) +
         "</Notification><AccessList><string>Subscriber</string></AccessList></ParameterAttributeStruct>";
}

str param_parser::get_parameter_attributes(const list<str>& paths) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Getting parameter attributes for a list of parameters.\n");
  list<str> names;
  for (auto it = paths.begin(); it.valid(); ++it) {
    if (is_partial(*it)) {
      list<str> below = get_names_for_partial_path(*it);
      for (auto b = below.begin(); b.valid(); ++b) names.push_back(*b);
    } else {
      names.push_back(*it);
    }
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Returning attributes for a total of %i parameters.\n", names.count());
  str entries;
  for (auto it = names.begin(); it.valid(); ++it) entries += get_parameter_attribute_struct(*it);
  return str("<ParameterList xsd:type=\"ParameterAttributeStruct[") + str(names.count(), 0) + "]\">" + entries +
         "</ParameterList>";
}

bool param_parser::set_parameter_attribute(const str& path, int code) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Setting parameter attributes for path %s.\n", path.c_str());
  const char* modifier = modifier_text(code);
  if (modifier == nullptr) return false;
  // One pass over the lines: every line the path stands for gets the new
  // modifier; the text between them is taken over as it stands. A last
  // line without LF is kept as it is.
  const str whole = map();
  param_map_cursor c(whole);
  str text;
  int changed = 0;
  int from = 0;
  while (c.find_line(path)) {
    const int at = c.before.length();
    const int next = at + c.current.length() + 1;
    if (next > whole.length()) break;
    param_line parsed;
    parse_param_line(c.current, parsed);
    text += whole.substr(from, at - from);
    text += parsed.type + ":" + parsed.path + modifier + parsed.value + "\n";
    from = next;
    ++changed;
  }
  text += whole.substr(from);
  if (changed == 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "set_parameter_attribute: could not find path %s\n", path.c_str());
    return false;
  }
  set_map(text, str("setting new parameter attribute\n"), true);
  return true;
}

void param_parser::parameter_changed(int id) {
  if (suppress_notify) return;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Parameter changed on device.\n");
  str path = find_path_for_stk(id);
  if (path.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Changed setting not mapped to TR-69.\n");
    return;
  }
  int modifier = get_parameter_modifier(path);
  if (modifier == kParamPassive) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Parameter set to passive notification. Send inform later.\n");
    host_.value_changed(path, false);
  } else if (modifier == kParamActive) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Parameter set to active notification. Send inform.\n");
    host_.value_changed(path, true);
  }
}

// The first line whose value refers to exactly this scalar setting.
str param_parser::find_path_for_stk(int setting) {
  settings* set = host_.store();
  str name = set != nullptr && setting >= 0 && setting < kScalarSettingCount ? set->record(setting).name : str();
  param_map_cursor c(map());
  bool first = true;
  while (!name.empty() && c.next_line()) {
    param_line parsed;
    if (first || !parse_param_line(c.current, parsed)) {
      first = false;
      continue;
    }
    int open = parsed.value.find('{');
    int close = open >= 0 ? parsed.value.find('}', open) : -1;
    if (close < 0 || !parsed.value.substr(open + 1, close - open - 1).equals(name, false)) continue;
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "find_path_for_stk:found %s for setting %s\n", parsed.path.c_str(),
               name.c_str());
    return parsed.path;
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "find_path_for_stk:Could not find a path for setting %s\n", name.c_str());
  return str();
}

void param_parser::init_first_use_date() {
  str path("Device.DeviceInfo.FirstUseDate");
  if (!is_dynamic(path)) return;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Initializing first use\n");
  update_value(path, host_.current_datetime(), true, true);
}

bool param_parser::set_periodic_inform_time() {
  return update_value(str("Device.ManagementServer.PeriodicInformTime"), host_.current_datetime(), false, true);
}

int param_parser::AddObject(const str& object_path) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Adding object %s.\n", object_path.c_str());
  if (!is_partial(object_path)) return -1;
  str marker = object_path + "0.";
  list<str> templates;
  std::set<std::string> used;
  param_map_cursor c(map());
  bool first = true;
  while (c.next_line()) {
    param_line parsed;
    if (first || !parse_param_line(c.current, parsed)) {
      first = false;
      continue;
    }
    if (parsed.path.starts_with(marker, true)) {
      templates.push_back(c.current);
      continue;
    }
    str number = instance_number(parsed.path, object_path);
    if (!number.empty()) used.insert(std::string(number.view()));
  }
  int free_number = -1;
  for (int n = 1; n <= kMaxInstances && free_number < 0; ++n)
    if (used.count(std::to_string(n)) == 0) free_number = n;
  if (free_number < 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "AddObject: Could not extract a free instance number\n");
    return -1;
  }
  if (templates.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "AddObject: Could not add object as no template exists\n");
    return -1;
  }
  str number(free_number, 0);
  str added;
  for (auto it = templates.begin(); it.valid(); ++it) {
    // The instance number goes where the template has its 0 after the
    // object path, and into the first "|0" reference of the value.
    int at = object_path.length();
    str line = it->left(it->find(object_path, true) + at) + number + it->substr(it->find(object_path, true) + at + 1);
    int bar = line.find(str("|0}"), true);
    if (bar >= 0) line = line.left(bar + 1) + number + line.substr(bar + 2);
    added += line;
    added += '\n';
  }
  str text = map();
  if (text.length() > 0 && text[text.length() - 1] != '\n') text += '\n';
  text += added;
  set_map(text, str::format("Added object %s with instance %d", object_path.c_str(), free_number), true);
  return free_number;
}

int param_parser::DeleteObject(const str& instance_path) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Deleting object %s.\n", instance_path.c_str());
  // Only "<object>.<n>." with n >= 1 names an instance.
  if (!is_partial(instance_path)) return kFaultInvalidName;
  str inner = instance_path.left(instance_path.length() - 1);
  int dot = inner.rfind(str("."));
  str number = dot >= 0 ? inner.substr(dot + 1) : str();
  if (dot <= 0 || !number.is_number() || number.to_int(0) < 1) return kFaultInvalidName;
  param_map_cursor c(map());
  str text;
  int removed = 0;
  bool first = true;
  while (c.next_line()) {
    param_line parsed;
    bool hit = !first && parse_param_line(c.current, parsed) && parsed.path.starts_with(instance_path, true);
    first = false;
    if (hit) {
      ++removed;
      continue;
    }
    text += c.current;
    text += '\n';
  }
  text += c.rest;
  if (removed == 0) return kFaultInvalidName;
  set_map(text, str::format("Deleted object %s", instance_path.c_str()), true);
  return kParamOk;
}
