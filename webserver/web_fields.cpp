// Setting fields: text and password inputs, radio pairs, check boxes,
// option lists, the small marking commands and the language selects. Every
// field whose setting may not be written is disabled; every value placed
// in the page is escaped.

#include "core/encode.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/codecs/codecs.h"
#include "webserver/web_private.h"

namespace {

// Word `index` (from 0) of a setting value, split at blanks and line ends,
// double quotes honoured.
str value_word(const str& value, int index) { return value.field(index, ' ', false, true, true); }

bool is_decimal(const str& text) {
  if (text.empty()) return false;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

str input_field(webserver& ws, const web_command& c) {
  const str& k = c.keyword;
  const bool password = k == "inpass";
  const bool multi = k == "input_field";
  const str name = line_name(ws, c.word(2));
  str value = setting_value_of(ws, name);
  str label;
  if (k == "input_no_trans") url_decode(label, c.word(1), true);
  else label = label_text(ws, c.word(1));
  const str third = c.word(3);
  if (multi) {
    const int n = third.is_number() ? third.to_int(0) : 0;
    if (n > 0) {
      int index = n - 1;
      if (!value.empty() && value[0] == ' ') value = value.substr(1);
      else if (value_word(value, 0) == "ENUM") index = n;
      value = value_word(value, index);
    }
  }
  const str css = multi || third.empty() ? str("inputbig") : third;
  str out = html_attr_escape(label);
  out += "</TD><TD><input type=\"";
  out += password ? "password" : "text";
  out += "\"";
  if (setting_is_read_only(ws, name)) out += " disabled";
  out += " id=\"" + html_attr_escape(name) + "\" " + tabindex_attribute(ws) + " value=\"";
  out += password ? str("********") : html_attr_escape(value);
  out += "\" name=\"" + html_attr_escape(name);
  if (multi && third.is_number()) out += "_" + html_attr_escape(third);
  out += "\" class=\"" + html_attr_escape(css) + "\">";
  out += help_link_html(ws, k == "input_no_trans" ? str("speed") : help_anchor(c.word(2)));
  out += "\n";
  return out;
}

str qvalue_options(const str& value) {
  str out;
  for (int n = 10; n >= 0; --n) {
    const str t = str::format("%d.%d", n / 10, n % 10);
    out += "<option value=\"" + t + "\"";
    if (value.equals(t, true)) out += " selected";
    out += ">" + t + "</option>\n";
  }
  return out;
}

str radio_pair(webserver& ws, const web_command& c) {
  const str first = c.word(1);
  const str key = first.field(0, '$');
  str flags;
  int dollar = first.find('$');
  if (dollar >= 0) {
    flags = first.substr(dollar + 1);
    int second = flags.find('$');
    if (second >= 0) flags = flags.substr(0, second);
  }
  bool bold = false, italic = false;
  int span = 0;
  for (const str& f : flags.tokenize("_", str(), true)) {
    if (f == "bi" || f == "ib") bold = italic = true;
    else if (f == "i") italic = true;
    else if (f == "b") bold = true;
    else if (f.starts_with(str("col"))) span = f.substr(3).to_int(0);
  }
  const str name = line_name(ws, c.word(2));
  const str value = setting_value_of(ws, name);
  str suffix, on_label, off_label;
  bool on;
  if (c.word(3) == "multiple_setting") {
    const str n = c.word(4);
    if (is_decimal(n)) suffix = "_" + n;
    on_label = label_text(ws, c.word(5));
    off_label = label_text(ws, c.word(6));
    // The pair shows word n of the value, as the check boxes do.
    on = is_decimal(n) ? parse_bool(value_word(value, n.to_int(0)), true) : value_word(value, 0) == "ENUM";
  } else {
    on_label = label_text(ws, c.word(3));
    off_label = label_text(ws, c.word(4));
    on = c.keyword == "radio_on" ? true : c.keyword == "radio_off" ? false : parse_bool(value, true);
  }
  const bool read_only = setting_is_read_only(ws, name);
  str out("<td class=\"normalText\"");
  if (span > 0) out += str::format(" colspan=%d", span);
  out += ">";
  if (italic) out += "<i>";
  if (bold) out += "<b>";
  out += html_attr_escape(label_text(ws, key));
  if (bold) out += "</b>";
  if (italic) out += "</i>";
  out += "</td><td class=\"normalText\">";
  for (int button = 0; button < 2; ++button) {
    const bool is_on = button == 0;
    if (!is_on) out += "\n";
    out += "<input class=\"radio\" type=\"radio\" hidefocus ";
    if (read_only) out += "disabled ";
    out += tabindex_attribute(ws);
    out += " name=\"" + html_attr_escape(name + suffix) + "\" value=\"" + (is_on ? "on" : "off") + "\"";
    if (on == is_on) out += " checked";
    out += ">" + html_attr_escape(is_on ? on_label : off_label);
  }
  out += help_link_html(ws, help_anchor(c.word(2)));
  out += "\n</td>";
  return out;
}

str checkbox(webserver& ws, const web_command& c) {
  const str name = line_name(ws, c.word(2));
  const str value = setting_value_of(ws, name);
  const str n = c.word(4);
  const str match = c.word(5);
  bool checked;
  if (!match.empty() && is_decimal(n)) checked = value_word(value, n.to_int(0)).equals(match);
  else if (is_decimal(n)) checked = parse_bool(value_word(value, n.to_int(0)), true);
  else checked = parse_bool(value, true);
  str out("<td class=\"normalText\">");
  out += html_attr_escape(label_text(ws, c.word(1)));
  out += "<input type=\"hidden\" value=\"off\" name=\"" + html_attr_escape(name) + "\">";
  out += "</td><td class=\"normalText\"><input class=\"checkbox\" type=\"checkbox\" hidefocus ";
  if (setting_is_read_only(ws, name)) out += "disabled ";
  out += tabindex_attribute(ws);
  out += " name=\"" + html_attr_escape(name);
  if (is_decimal(n)) out += "_" + n;
  out += "\" value=\"on\"";
  if (checked) out += " checked";
  out += ">";
  if (!(c.word(3) == "no_help")) out += help_link_html(ws, help_anchor(c.word(2)));
  out += "</td>";
  return out;
}

bool selected(webserver& ws, const str& name, const str& option) {
  if (name.starts_with(str("f_op"))) {
    const int index = name.substr(4).to_int(0);
    return option == value_word(ws.array_setting(aid::fkey, index), 0);
  }
  if (name.starts_with(str("d_op_"))) return option == value_word(setting_value_of(ws, name.substr(5)), 0);
  if (name == "tbook_contact") return option == ws.tbook_edit[webserver::kTbContactType];
  if (name == "tbook_nr_type") return option == ws.tbook_edit[webserver::kTbNumberType];
  if (name == "tbook_group") return option == ws.tbook_edit[webserver::kTbGroup];
  if (name == "tbook_outgoingid") return option == ws.tbook_edit[webserver::kTbOutgoing];
  return option == setting_value_of(ws, name);
}

str language_select(const webserver& ws, const str& which) {
  const bool gui = which == "gui";
  settings& set = ws.store();
  const int id = gui ? sid::language : sid::web_language;
  const str current = set.get_value(id);
  const int count = gui ? ws.device().gui_language_count() : ws.device().web_language_count();
  str out("<select size=\"1\" ");
  if (!set.is_writable(id)) out += "disabled ";
  out += str("name=\"") + (gui ? "language" : "web_language") + "\" " + tabindex_attribute(ws) +
         " class=\"select3\">\r\n";
  for (int i = 0; i < count; ++i) {
    const str name = gui ? get_language(set, i) : get_web_language(set, i);
    out += option_html(name, name, current, str(), str(), true) + "\n";
  }
  out += "</select>";
  return out;
}

}  // namespace

bool field_command(webserver& ws, const web_command& c, str& out) {
  const str& k = c.keyword;
  if (k == "input" || k == "input_no_trans" || k == "inpass" || k == "input_field") {
    out = input_field(ws, c);
  } else if (k == "qvalue") {
    out = qvalue_options(setting_value_of(ws, line_name(ws, c.word(1))));
  } else if (k == "tabindex") {
    out = tabindex_attribute(ws);
  } else if (k == "radio" || k == "radio_on" || k == "radio_off") {
    out = radio_pair(ws, c);
  } else if (k == "checkbox") {
    out = checkbox(ws, c);
  } else if (k == "selected") {
    if (selected(ws, line_name(ws, c.word(1)), c.word(2))) out = " selected";
  } else if (k == "checked") {
    if (parse_bool(c.word(2), true) == parse_bool(setting_value_of(ws, line_name(ws, c.word(1))), true))
      out = " checked";
  } else if (k == "cvalue") {
    if (c.word(2) == setting_value_of(ws, line_name(ws, c.word(1)))) out = " checked";
  } else if (k == "disabled") {
    if (setting_is_read_only(ws, line_name(ws, c.word(1)))) out = " disabled ";
  } else if (k == "value") {
    out = html_attr_escape(setting_value_of(ws, c.word(1)));
  } else if (k == "line") {
    out = str(ws.line_index, 0);
  } else if (k == "codec") {
    out = codec_list_input_html(ws.store(), c.text, ws.line_index);
  } else if (k == "current_codeclist") {
    out = codec_list_support_html(ws.store(), c.text, ws.line_index);
  } else if (k == "language") {
    out = language_select(ws, c.word(1));
  } else {
    return false;
  }
  return true;
}
