// The settings forms: every field named after a setting writes it; the
// function keys and the key settings come as a type field and an argument
// field and are stored as "type argument". The other direction gives each
// field of a page its current value.

#include "core/text_util.h"
#include "fkeys/replacement_plan.h"
#include "settings/settings.h"
#include "webserver/web_private.h"
#include "xml/xml_tree.h"

namespace {

const char* const kNumberLikeTypes[] = {"dest",     "line",      "icom", "blf", "orbit",
                                        "mult",     "presence",  "bossadmin", "p2t", "recorder"};

bool number_like(const str& type) {
  for (const char* t : kNumberLikeTypes)
    if (type == t) return true;
  return false;
}

bool in_skip_list(const webserver& ws, const str& name) {
  for (const str& k : ws.key_names)
    if (k == name) return true;
  return false;
}

// The stored argument of a number-like key: the number part becomes a dial
// URI while the key's identity is registered; a "|" suffix is kept.
str key_argument(const webserver& ws, const str& type, const str& argument, int key) {
  if (argument.empty() || !number_like(type)) return argument;
  const int identity = ws.device().fkey_identity_text(key).to_int(0);
  if (identity < 1 || identity > kIdentityCount || !ws.identities().identity_registered(identity)) return argument;
  str number, suffix;
  const bool has_suffix = argument.split_at(str("|"), number, suffix);
  str out = ws.identities().make_dial_uri(number.trim(), identity - 1);
  suffix = suffix.trim();
  if (has_suffix && !suffix.empty()) out += "|" + suffix;
  return out;
}

str key_value(ReplacementPlan& plan, const str& type, const str& argument, const str& raw_argument,
              const str& label) {
  if (type.equals("xml", 3, true)) return raw_argument;
  if (plan.HasKey(type)) return plan.InitializationXml(type, raw_argument, label);
  return type + " " + argument;
}

void write_function_key(webserver& ws, const str& form, const str& n, const str& type) {
  const str raw = str::header_value(form, "f_arg" + n);
  const str argument = key_argument(ws, type, xml_unescape(raw), n.to_int(0));
  const str label = str::header_value(form, "fkey_label" + n);
  ws.store().set_array_value(aid::fkey, n.to_int(0),
                             key_value(ws.links().replacement_plan, type, argument, raw, label).trim());
}

void write_key_setting(webserver& ws, const str& form, const str& name, const str& type) {
  settings& set = ws.store();
  const int id = set.find_setting(name);
  if (id == sid::no_setting) return;
  const str raw = str::header_value(form, "d_arg_" + name);
  set.set_value(id, key_value(ws.links().replacement_plan, type, xml_unescape(raw), raw, str()).trim());
}

void write_other(settings& set, const str& full_name, str value) {
  str name = full_name;
  if (set.set_special_by_name(name, -1, value)) return;
  const int id = set.find_setting(full_name);
  if (id != sid::no_setting) {
    set.set_value(id, value);
    if (id == sid::active_line) set.set_value(sid::outgoing_identity, set.get_value(sid::active_line));
    return;
  }
  if (full_name.starts_with(str("user_dp_exp"))) {
    set.set_dial_plan_part(full_name, value);
    return;
  }
  if (full_name.starts_with(str("user_realname"))) value = value.utf8_substr(0, 50);
  str base, index_text;
  split_indexed_name(full_name, base, index_text);
  const int index = index_text.empty() ? -1 : index_text.to_int(0);
  if (set.set_special_by_name(base, index, value)) return;
  const int array = set.find_array_setting(base);
  if (array == aid::no_array_setting) {
    WEB_LOG(LOG_CRITIC, "Warning: Ignore invalid parameter: %s\n", full_name.c_str());
    return;
  }
  set.set_array_value(array, index_text.to_int(0), value);
}

}  // namespace

void webserver::apply_settings_form(const str& form) {
  settings& set = store();
  set.begin_identity_batch();
  for (int i = 0;; ++i) {
    const str line = form.line(i);
    if (line.empty()) break;
    str name, value;
    line.split_at(str(":"), name, value);
    name = name.trim();
    if (name == "SETTINGS") continue;
    if (name == "OCSSETTINGS") {
      set.set_identity_changed(value.field(0, ':').trim().to_int(0));
      continue;
    }
    // Not settings: the form's own tag and the line selection.
    if (name == "hidden_tag" || name == "l") continue;
    if (!settings::is_password_name(name)) value = value.trim();
    value = xml_unescape(value);
    // A password field that still shows its mask keeps the password.
    if (settings::is_password_name(name) && value == "********") continue;
    if (in_skip_list(*this, name)) continue;
    if (refuse_setting(name)) continue;
    if (name.starts_with(str("f_op"))) {
      write_function_key(*this, form, name.substr(4), value);
      continue;
    }
    if (name.starts_with(str("d_op_"))) {
      write_key_setting(*this, form, name.substr(5), value);
      continue;
    }
    if (name.starts_with(str("f_arg")) || name.starts_with(str("d_arg_"))) continue;
    write_other(set, name, value);
  }
  set.end_identity_batch();
}

str webserver::form_field_value(const str& name) {
  auto part = [](const str& value, int index) { return value.field(index, ' ', false, true, true); };
  if (name.starts_with(str("f_op"))) return part(array_setting(aid::fkey, name.substr(4).to_int(0)), 0);
  if (name.starts_with(str("f_arg"))) return part(array_setting(aid::fkey, name.substr(5).to_int(0)), 1);
  if (name.starts_with(str("d_op_"))) return part(setting_value_of(*this, name.substr(5)), 0);
  if (name.starts_with(str("d_arg_"))) return part(setting_value_of(*this, name.substr(6)), 1);
  if (name == "extension_board")
    return str::format("%s (%d)", &device().expansion_module_type(), device().expansion_module_count());
  return setting_value_of(*this, name);
}
