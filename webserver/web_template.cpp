// Page templates: the scan for "<?" ... "?>" tags, the "lng" texts, the
// command evaluator with its words and the conventions the command
// families share.
//
// A tag runs from "<?" to the next "?>"; tags do not nest and the scan
// never looks at text it produced. Its first word (blanks and line breaks
// before it skipped) is the kind: "ssi" commands, "lng" texts; any other
// kind disappears.

#include "core/encode.h"
#include "core/files.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "xml/read_xml.h"
#include "webserver/web_private.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

str webserver::expand_template(const str& text, str& skip) {
  web_texts_ensure(*this);
  tab_index = 1;
  str out;
  const int n = text.length();
  int pos = 0;
  for (;;) {
    int rel = text.find(str("<?"), true, pos);
    if (rel < 0) break;
    const int open = pos + rel;
    int close_rel = text.find(str("?>"), true, open + 2);
    if (close_rel < 0) break;
    const int close = open + 2 + close_rel;
    if (skip.empty()) out += text.substr(pos, open - pos);
    int k = open + 2;
    while (k < close && is_blank(text[k])) ++k;
    int kind_end = k;
    while (kind_end < close && !is_blank(text[kind_end])) ++kind_end;
    const str kind = text.substr(k, kind_end - k);
    int a = kind_end;
    while (a < close && is_blank(text[a])) ++a;
    const str arguments = text.substr(a, close - a);
    if (kind == "ssi") {
      out += EvalTemplateCommand(arguments, skip);
    } else if (kind == "lng" && skip.empty()) {
      str decoded;
      url_decode(decoded, get_web_text_by_key(&store(), arguments.trim()), true);
      out += decoded;
    }
    pos = close + 2;
  }
  // The text after the last tag belongs to a skipped region as well.
  if (skip.empty() && pos < n) out += text.substr(pos);
  return out;
}

str webserver::EvalTemplateCommand(const str& command, str& skip) {
  const web_command c(command);
  if (!skip.empty()) {
    skipping_command(c, skip);
    return str();
  }
  if (skip_command(*this, c, skip)) return str();
  str out;
  if (field_command(*this, c, out) || fkey_command(*this, c, out) || tbook_command(*this, c, out) ||
      info_command(*this, c, out) || decor_command(*this, c, skip, out))
    return out;
  return str("(unknown ssi command)");
}

// --- command words -----------------------------------------------------------------

web_command::web_command(const str& command) : text(command), keyword(command.field(0, ' ', false, true, true)) {}

str web_command::word(int index) const { return text.field(index, ' ', false, true, true); }

str web_command::rest() const { return text.field(1, ' ', true, false, true); }

// --- conventions --------------------------------------------------------------------

str replace_line_placeholder(const str& text, int line) {
  int at = text.find(str("$l"), true);
  if (at < 0) return text;
  return text.substr(0, at) + str(line, 0) + text.substr(at + 2);
}

str line_name(const webserver& ws, const str& argument) { return replace_line_placeholder(argument, ws.line_index); }

str help_anchor(const str& argument) {
  int at = argument.find('$');
  return at < 0 ? argument : argument.substr(0, at);
}

str setting_value_of(const webserver& ws, const str& name) { return ws.store().get_value_by_name(name); }

bool setting_is_read_only(const webserver& ws, const str& name) {
  if (ws.setting_reserved(name)) return true;
  settings& set = ws.store();
  int id = set.find_setting(name);
  if (id != sid::no_setting) return !set.is_writable(id);
  str base, index;
  split_indexed_name(name, base, index);
  int array = set.find_array_setting(base);
  if (array == aid::no_array_setting) return false;
  return !set.array_is_writable(array, index.to_int(0));
}

str label_text(const webserver& ws, const str& key) {
  str out;
  url_decode(out, get_web_text_by_key(&ws.store(), key), true);
  return out;
}

str help_link_html(const webserver& ws, const str& anchor) {
  const str link = ws.setting(sid::documentation_link);
  if (link.empty()) return str();
  return "&nbsp;<a href=\"" + html_attr_escape(link + anchor) +
         "\"><img src=\"img/help.gif\" border=\"0\" alt=\"help\"></a>";
}

str tabindex_attribute(const webserver& ws) {
  if (ws.setting(sid::documentation_link).empty()) return str();
  return str::format("tabindex=%d", webserver::tab_index++);
}

str option_html(const str& value, const str& text, const str& current, const str& cell_id, const str& target_id,
                bool no_newline) {
  str out("<option value=\"");
  out += html_attr_escape(value);
  out += "\"";
  if (!cell_id.empty() && !target_id.empty()) {
    out += " onclick=\"switchFieldCombo('";
    out += value == "keyevent" ? "combo" : "field";
    out += "', '" + html_attr_escape(cell_id) + "', '" + html_attr_escape(target_id) + "')\"";
  }
  if (current == value) out += " selected";
  out += ">";
  out += html_attr_escape(text);
  out += "</option>";
  if (!no_newline) out += "\n";
  return out;
}

// --- web texts -------------------------------------------------------------------------

void web_texts_ensure(const webserver& ws) {
  // The language set-up installs the web texts; until it has, the page
  // directory's own language file stands in. A language name is a plain
  // word, never a path.
  static str tried;
  if (!get_web_text(wlang_iso_code).empty()) return;
  str language = ws.setting(sid::web_language);
  for (int i = 0; i < language.length(); ++i) {
    char c = language[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      language = str("English");
  }
  const str dir = ws.html_dir() + "lang/";
  str file = dir + "web_lang_" + language + ".xml";
  if (file_size(file) <= 0) file = dir + "web_lang_English.xml";
  if (file.equals(tried, true)) return;
  tried = file;
  const list<str> pairs = read_xml(file, str("w_phrases"), str("w_phrase"), str("n"), str("t"), true);
  if (!pairs.empty()) set_web_text(pairs);
}
