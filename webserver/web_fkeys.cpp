// Function-key and soft-key editors: the function-key table, the editor of
// one key setting, the fixed-key editors, the soft-key and navigation-key
// selects and the page script that swaps an argument cell between a text
// field and a key-event list.
//
// A key's type and value are read from its setting: the first word is the
// type, the text after it the value; a text that begins with "<" is an XML
// definition.

#include "core/text_util.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/replacement_plan.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webserver/web_private.h"

namespace {

constexpr int kFunctionKeys = 138;

// The setting text of a key of group 0 (function keys), 2 (navigation
// keys), 3 (fixed keys) or 4 (soft keys); empty for any other key.
str key_setting_text(const webserver& ws, int index, int group) {
  if (index < 0) return str();
  switch (group) {
    case 0: return index < kFunctionKeys ? ws.array_setting(aid::fkey, index) : str();
    case 2: return index < 6 ? ws.setting(sid::idle_ok_key_action + index) : str();
    case 3: return index < 12 ? ws.setting(sid::dkey_record + index) : str();
    case 4: return index < 4 ? ws.setting(sid::gui_fkey1 + index) : str();
    default: return str();
  }
}

bool is_xml_definition(const str& text) { return text.trim().starts_with(str("<"), true); }
str key_type(const str& text) { return is_xml_definition(text) ? str("xml") : text.trim().field(0, ' ', false, true); }
str key_value(const str& text) { return text.trim().field(1, ' ', true); }

struct keyevent_entry {
  const char* value;
  int label;          // web text item, or -1 for the text below
  const char* text;
  int modes;          // bit per mode 0..3
};
constexpr int kAll = 0xf;
constexpr int kCallModes = (1 << 1) | (1 << 3);
constexpr int kNotSoft = kAll & ~(1 << 2);
const keyevent_entry kKeyEvents[] = {
    {"F_REGS", 979, nullptr, kAll},          {"F_CALL_LIST", 980, nullptr, kAll},
    {"F_PRESENCE", 982, nullptr, kAll},      {"F_FAVORITES", 1097, nullptr, kAll},
    {"F_DIALOG", 1001, nullptr, kAll},       {"F_STATUS", 1203, nullptr, kAll},
    {"F_MISSED_LIST", 973, nullptr, kAll},   {"F_ACCEPTED_LIST", 974, nullptr, kAll},
    {"F_NEXT_ID", 991, nullptr, kAll},       {"F_PREV_ID", 992, nullptr, kAll},
    {"F_REDIRECT", 967, nullptr, kAll},      {"F_RETRIEVE", 968, nullptr, kAll},
    {"F_DND", 969, nullptr, kAll},           {"F_ADR_BOOK", 18, nullptr, kAll},
    {"F_DIRECTORY_SEARCH", -2, nullptr, kAll}, {"F_ABS", -1, "ABS", kAll},
    {"F_OCIP", -1, "OCIP", kAll},            {"F_SETTINGS", 970, nullptr, kAll},
    {"F_REDIAL", 984, nullptr, kAll},        {"F_SUPPORT", 981, nullptr, kAll},
    {"F_MUTE", 1036, nullptr, kCallModes},   {"F_CONFERENCE", 990, nullptr, kCallModes},
    {"F_REC", 989, nullptr, kCallModes},     {"F_TRANSFER", 971, nullptr, kCallModes},
    {"F_HOLD", 972, nullptr, kCallModes},    {"F_HOLD_PRIVATE", 1230, nullptr, kCallModes},
    {"F_REBOOT", 1040, nullptr, kNotSoft},   {"F_LOGOFF_ALL", 1041, nullptr, kNotSoft},
};

struct key_type_entry {
  const char* value;
  int label;
};
const key_type_entry kKeyTypes[] = {
    {"line", 157},      {"mult", 572},     {"dest", 158},       {"orbit", 160},       {"recorder", 161},
    {"dtmf", 162},      {"p2t", 677},      {"icom", 159},       {"url", 657},         {"keyevent", 713},
    {"speed", 731},     {"button", 841},   {"presence", 868},   {"blf", 904},         {"ivr", 925},
    {"transfer", 1002}, {"conference", 1132}, {"redirect", 1003}, {"auto_answer", 1004}, {"call_agent", 1094},
    {"multicast", 1130}, {"xml", 1131},
};

const char* const kBlue = "#d6dff5";
const char* const kStd = "#eae8d9";

// The identity options of a context select.
str identity_options(const webserver& ws, const str& current) {
  str out = option_html(str("active"), get_web_text(617), current, str(), str(), false);
  for (int n = 1; n <= kIdentityCount; ++n) {
    str address = ws.identities().identity_address(n);
    if (address.empty()) address = get_web_text_by_key(&ws.store(), "adr_lineid" + str(n, 0));
    out += option_html(str(n, 0), address, current, str(), str(), false);
  }
  return out;
}

// The options of a "fkey" or "dkey" command: pairs of type and label key
// from word 2 on, until a type or its label is empty.
str type_pairs(const webserver& ws, const web_command& c, const str& current, const str& cell_id,
               const str& target_id) {
  str out;
  for (int k = 2;; k += 2) {
    const str value = c.word(k);
    const str label = label_text(ws, c.word(k + 1));
    if (value.empty() || label.empty()) break;
    out += option_html(value, label, current, cell_id, target_id, false);
  }
  return out;
}

str fkey_setting_editor(webserver& ws, const web_command& c, bool blue) {
  const str name = line_name(ws, c.word(1));
  str base, index;
  split_indexed_name(name, base, index);
  const str value = setting_value_of(ws, name);
  const str type = value.field(0, ' ', false, true);
  const str argument = html_attr_escape(value.field(1, ' ', true));
  const bool read_only = setting_is_read_only(ws, name);
  const char* select = blue ? "select_blue" : "select_std";
  str out("<td class=\"normalText\"><select ");
  if (read_only) out += "disabled ";
  out += "name=\"fkey_context" + html_attr_escape(index) + "\" size=\"1\" class=\"" + select + "\">\n";
  out += identity_options(ws, setting_value_of(ws, "fkey_context" + index));
  out += "</select></td><td class=\"normalText\"><select ";
  if (read_only) out += "disabled ";
  out += "name=\"f_op" + html_attr_escape(index) + "\" size=\"1\" class=\"" + select + "\">\n";
  out += type_pairs(ws, c, type, str(), str());
  out += "</select></td><td class=\"normalText\"><input type=\"text\" id=\"f_arg" + html_attr_escape(index) + "\" ";
  if (read_only) out += "disabled ";
  out += "name=\"f_arg" + html_attr_escape(index) + "\" size=\"10\" value=\"" + argument + "\" class=\"" +
         (blue ? "inputbig_blue" : "inputbig_std") + "\">\n</td>";
  return out;
}

str dkey_editor(const webserver& ws, const web_command& c, bool blue) {
  const str name = c.word(1);
  const int id = ws.store().find_setting(name);
  const int index = id - sid::dkey_record;
  const str text = index >= 0 && index < 12 ? key_setting_text(ws, index, 3) : str();
  const str type = key_type(text);
  const str argument = html_attr_escape(is_xml_definition(text) ? setting_value_of(ws, name) : key_value(text));
  const bool read_only = setting_is_read_only(ws, name);
  const char* color = blue ? kBlue : kStd;
  const char* select = blue ? "select_blue" : "select_std";
  const str n = html_attr_escape(name);
  str out = str("<td class=\"normalText\" align=\"left\" bgcolor=\"") + color + "\"><select ";
  if (read_only) out += "disabled ";
  out += "name=\"d_op_" + n + "\" size=\"1\" class=\"" + select + "\">\n";
  out += type_pairs(ws, c, type, "d_arg_td_" + name, "d_arg_" + name);
  out += "</select></td><td class=\"normalText\" id=\"d_arg_td_" + n + "\" bgcolor=\"" + color + "\">";
  if (type == "keyevent") {
    out += "<select id=\"d_arg_" + n + "\" name=\"d_arg_" + n + "\" size=\"1\"";
    if (read_only) out += " disabled";
    out += str(" class=\"") + select + "\">\n" + keyevent_options_html(ws, 3, index, 3, false) + "</select>";
  } else {
    out += "<input type=\"text\" id=\"d_arg_" + n + "\" name=\"d_arg_" + n + "\" size=\"10\" value=\"" + argument +
           "\"";
    if (read_only) out += " disabled";
    out += str(" class=\"") + (blue ? "inputbig_blue" : "inputbig_std") + "\">\n";
  }
  out += "</td>";
  return out;
}

// The page script that swaps an argument cell (see fkey_row_html).
str switch_function(const webserver& ws) {
  str f1 = keyevent_options_html(ws, 1, -1, 0, true).replace_all(str("'"), str("\\'"));
  str f3 = keyevent_options_html(ws, 3, -1, 3, true).replace_all(str("'"), str("\\'"));
  str out(
      "function switchFieldCombo(targetType, tableDataId, targetId) {\n"
      "  var cell = document.getElementById(tableDataId);\n"
      "  if (!cell) return;\n"
      "  var blue = cell.getAttribute('bgcolor') == '#d6dff5';\n"
      "  var old = document.getElementById(targetId);\n"
      "  var value = old ? old.value : '';\n"
      "  if (targetType == 'field') {\n"
      "    cell.innerHTML = '<input type=\"text\" id=\"' + targetId + '\" name=\"' + targetId +\n"
      "      '\" size=\"23%\" class=\"' + (blue ? 'inputbig_blue' : 'inputbig_std') + '\">';\n"
      "    document.getElementById(targetId).value = value;\n"
      "  } else {\n"
      "    var options = targetId.indexOf('f_arg') >= 0 ? '");
  out += f1;
  out += "' : '";
  out += f3;
  out +=
      "';\n"
      "    cell.innerHTML = '<select id=\"' + targetId + '\" name=\"' + targetId + '\" size=\"1\" class=\"' +\n"
      "      (blue ? 'select_blue' : 'select_std') + '\">' + options + '</select>';\n"
      "    document.getElementById(targetId).value = value;\n"
      "  }\n"
      "}\n";
  return out;
}

}  // namespace

str keyevent_options_html(const webserver& ws, int mode, int index, int group, bool no_newline) {
  const str text = key_setting_text(ws, index, group);
  list<str> labels, values;
  for (const keyevent_entry& e : kKeyEvents) {
    if (!(e.modes & (1 << mode))) continue;
    str label = e.label == -2 ? "LDAP " + get_web_text(18) : e.label < 0 ? str(e.text) : get_web_text(e.label);
    labels.push_back(label);
    values.push_back(mode == 2 ? "keyevent " + str(e.value) : str(e.value));
  }
  const bool xml = is_xml_definition(text);
  if (xml) {
    labels.push_back(key_type(text));
    values.push_back(str("DoNtChAnGeThIsSeTtInG"));
  }
  sort_str_lists_nocase(labels, &values);
  const str current = mode == 2 ? key_type(text) + " " + key_value(text) : key_value(text);
  str out = option_html(str("none"), get_web_text(732), current, str(), str(), no_newline);
  auto v = values.begin();
  for (const str& label : labels) {
    const bool keep = *v == "DoNtChAnGeThIsSeTtInG";
    out += option_html(*v, label, keep ? *v : current, str(), str(), no_newline);
    ++v;
  }
  return out;
}

str fkey_type_options_html(const webserver& ws, const str& current, const str& cell_id, const str& target_id) {
  list<str> labels, values;
  for (const key_type_entry& t : kKeyTypes) {
    labels.push_back(get_web_text(t.label));
    values.push_back(str(t.value));
  }
  for (const pair<str, str>& key : ws.links().replacement_plan.KeyIds()) {
    str label = get_web_text_by_key(&ws.store(), key.second);
    if (label.empty() || label == "...") label = key.first;
    labels.push_back(label);
    values.push_back(key.first);
  }
  sort_str_lists_nocase(labels, &values);
  str out = option_html(str("none"), get_web_text(732), current, cell_id, target_id, false);
  auto v = values.begin();
  for (const str& label : labels) {
    out += option_html(*v, label, current, cell_id, target_id, false);
    ++v;
  }
  return out;
}

str fkey_row_html(const webserver& ws, int index, bool blue, const str& label) {
  const str text = key_setting_text(ws, index, 0);
  const bool read_only = index >= kFunctionKeys || !ws.store().array_is_writable(aid::fkey, index);
  str type = key_type(text);
  str argument = html_attr_escape(is_xml_definition(text) ? text : key_value(text));
  // A definition made from a template of the replacement plan shows as
  // the template's type with the argument typed for it.
  FkeyDefinition* key = ws.device().get_fkey(index, 0);
  str plan_id, plan_argument, plan_label;
  if (key != nullptr && key->IsXmlDefinition() &&
      ws.links().replacement_plan.GetKeyTexts(*key, ws.device().key_host(), plan_id, plan_argument, plan_label)) {
    type = plan_id;
    argument = html_attr_escape(plan_argument);
  }
  const str value = key_value(text);
  if (type == "keyevent" && value.starts_with(str("F_CONFERENCE"), true)) {
    str rest = value.substr(value.find(':') + 1);
    if (value.find(':') >= 0 && !rest.empty()) {
      type = str("conference");
      argument = html_attr_escape(rest);
    }
  }
  const str i = str(index, 0);
  const char* select = blue ? "select_blue" : "select_std";
  const str l = html_attr_escape(label);
  // Every key's row begins with its name, so that the fields beside a
  // name are the fields of that key.
  str out = str("<TR bgcolor=\"") + (blue ? kBlue : kStd) + "\"><TD bgcolor=\"" + kStd + "\"></TD><TD bgcolor=\"" +
            kStd + "\"><img src=\"img/fkleft_off.gif\"></TD><TD class=\"normalText\">" + l + "</TD>\n";
  out += "<td class=\"normalText\"><select ";
  if (read_only) out += "disabled ";
  out += "name=\"fkey_context" + i + "\" size=\"1\" class=\"" + select + "\">\n";
  out += identity_options(ws, index < kFunctionKeys ? ws.array_setting(aid::fkey_context, index) : str());
  out += "</select></td>\n<td class=\"normalText\"><select ";
  if (read_only) out += "disabled ";
  out += "name=\"f_op" + i + "\" size=\"1\" class=\"" + select + "\">\n";
  out += fkey_type_options_html(ws, type, "fieldOrCombo" + i, "f_arg" + i);
  out += "</select></td>\n";
  out += "<td class=\"normalText\" id=\"fieldOrCombo" + i + "\" bgcolor=\"" + (blue ? kBlue : kStd) + "\">";
  if (type == "keyevent") {
    out += "<select id=\"f_arg" + i + "\" name=\"f_arg" + i + "\" size=\"1\"";
    if (read_only) out += " disabled";
    out += str(" class=\"") + select + "\">\n" + keyevent_options_html(ws, 1, index, 0, false) + "</select></td>";
  } else {
    out += "<input type=\"text\" id=\"f_arg" + i + "\" ";
    if (read_only) out += "disabled ";
    out += "name=\"f_arg" + i + "\" size=\"10\" value=\"" + argument;
    out += blue ? "\" class=\"inputbig_blue\"></td>" : "\" class=\"inputbig_std\"></td>";
  }
  out += "</TR>\n";
  return out;
}

str fkey_table_html(const webserver& ws) {
  const str spacer("<TR><TD></TD><TD class=\"normalText\">&nbsp;</TD></TR>\n");
  str out = spacer;
  for (int i = 0; i < 12; ++i) {
    if (i == 6) out += spacer;
    out += fkey_row_html(ws, i, i % 2 == 0, "P" + str(i + 1, 0));
  }
  web_device& device = ws.device();
  if (device.expansion_module_type().empty() || device.expansion_module_count() <= 0) return out;
  out += spacer;
  for (int m = 1; m <= device.expansion_module_count(); ++m) {
    out += "<TR><TD></TD><TD colspan=\"3\" class=\"normalText\"><B>" + get_web_text(836) + " " + str(m, 0) +
           "</B></TD></TR>\n" + spacer;
    const int base = 12 + 42 * (m - 1);
    // EK1 to EK42 in order, a spacer after each column of 21 keys.
    for (int j = 0; j < 42; ++j) {
      out += fkey_row_html(ws, base + j, j % 2 == 0, "EK" + str(j + 1, 0));
      if (j % 21 == 20) out += spacer;
    }
  }
  return out;
}

bool fkey_command(webserver& ws, const web_command& c, str& out) {
  static const char* const kNavigation[] = {"okkey", "cancelkey", "upkey", "downkey", "leftkey", "rightkey"};
  const str& k = c.keyword;
  if (k.starts_with(str("softkey"))) {
    const str n = k.substr(7);
    if (n.length() == 1 && n[0] >= '1' && n[0] <= '4') {
      out = "<select name=\"f" + n + "_softkey\" size=\"1\" class=\"select_blue\">" +
            keyevent_options_html(ws, 2, n.to_int(0) - 1, 4, false) + "</select>";
    } else {
      out = str("</select>");
    }
    return true;
  }
  for (int i = 0; i < 6; ++i) {
    if (k == kNavigation[i]) {
      out = str("<select name=\"") + kNavigation[i] + "\" size=\"1\" class=\"select_std\">" +
            keyevent_options_html(ws, 0, i, 2, false) + "</select>";
      return true;
    }
  }
  if (k == "fkeys") out = fkey_table_html(ws);
  else if (k == "fkey" || k == "fkey_blue") out = fkey_setting_editor(ws, c, k == "fkey_blue");
  else if (k == "dkey" || k == "dkey_blue") out = dkey_editor(ws, c, k == "dkey_blue");
  else if (k == "fieldComboSwitchFunction") out = switch_function(ws);
  else return false;
  return true;
}
