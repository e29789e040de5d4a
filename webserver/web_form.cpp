// The form side as far as the pages need it: a posted settings form is
// checked for its hidden tag and written into the settings store, then the
// page is shown again; the values of "variable" commands, the dialling
// rule and the phone-book table rows. Uploads, commands and the other
// forms are the rest of the form handling.

#include "core/encode.h"
#include "core/pending.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webserver/web_private.h"

namespace {

bool is_key_name(const webserver& ws, const str& name) {
  for (const str& k : ws.key_names)
    if (k == name) return true;
  return false;
}

// Writes one field: a scalar setting by name, or an array element written
// as name[i] or the name followed by its index. A password field that
// still shows its mask leaves the password as it is.
void write_field(settings& set, const str& name, const str& raw) {
  const bool password = settings::is_password_name(name);
  const str value = password ? raw : raw.trim();
  if (password && value == "********") return;
  int id = set.find_setting(name);
  if (id != sid::no_setting) {
    set.set_value(id, value);
    return;
  }
  str base, index;
  split_indexed_name(name, base, index);
  int array = set.find_array_setting(base);
  if (array == aid::no_array_setting) {
    WEB_LOG(LOG_CRITIC, "Warning: Ignore invalid parameter: %s\n", name.c_str());
    return;
  }
  set.set_array_value(array, index.to_int(0), value);
}

// The idle-screen key actions: soft keys store the value, navigation
// keys "keyevent " and the value; the keep-as-it-is option writes nothing.
void apply_key_actions(settings& set, const str& fields) {
  static const struct {
    const char* field;
    int id;
    bool prefix;
  } kKeys[] = {{"f1_softkey", sid::gui_fkey1, false},          {"f2_softkey", sid::gui_fkey2, false},
               {"f3_softkey", sid::gui_fkey3, false},          {"f4_softkey", sid::gui_fkey4, false},
               {"okkey", sid::idle_ok_key_action, true},       {"cancelkey", sid::idle_cancel_key_action, true},
               {"upkey", sid::idle_up_key_action, true},       {"downkey", sid::idle_down_key_action, true},
               {"leftkey", sid::idle_left_key_action, true},   {"rightkey", sid::idle_right_key_action, true}};
  for (const auto& k : kKeys) {
    const str line = str::header_line(fields, str(k.field));
    if (line.empty()) continue;
    const str value = str::header_value(fields, str(k.field));
    if (value.equals("DoNtChAnGeThIsSeTtInG", 21, true)) continue;
    set.set_value(k.id, k.prefix ? "keyevent " + value : value);
  }
}

void apply_settings_form(webserver& ws, const str& fields) {
  settings& set = web_settings();
  apply_key_actions(set, fields);
  for (int i = 0;; ++i) {
    const str line = fields.line(i);
    if (line.empty()) break;
    str name, value;
    line.split_at(str(":"), name, value);
    name = name.trim();
    if (name == "SETTINGS" || name == "hidden_tag" || name == "l" || is_key_name(ws, name)) continue;
    if (name.starts_with(str("f_arg")) || name.starts_with(str("d_arg_"))) continue;
    if (name.starts_with(str("f_op"))) {
      const str n = name.substr(4);
      const str arg = str::header_value(fields, "f_arg" + n);
      set.set_array_value(aid::fkey, n.to_int(0), (value.trim() + " " + arg).trim());
      continue;
    }
    if (name.starts_with(str("d_op_"))) {
      const str setting = name.substr(5);
      const int id = set.find_setting(setting);
      if (id != sid::no_setting)
        set.set_value(id, (value.trim() + " " + str::header_value(fields, "d_arg_" + setting)).trim());
      continue;
    }
    write_field(set, name, value);
  }
}

}  // namespace

void webserver::post_file(TplSocket& connection, const str& request, const str& page, const str& form,
                          const str& host) {
  str fields;
  url_decode(fields, form, true);
  const str line = str::header_value(fields, str("l"));
  if (line.is_number() && line.to_int(0) >= 1 && line.to_int(0) <= kIdentityCount) line_index = line.to_int(0);
  if (!str::header_value(fields, str("PAGE_LOGIN")).empty()) {
    // The login button of the logged-out page changes nothing: the page is
    // shown again and the next request asks for credentials.
    handle_get(connection, request, page, str(), true, host);
    reauth_required = 1;
    return;
  }
  if (request.starts_with(str("POST "), true)) {
    // State changes need the token of this session.
    if (web_token_required() && !web_secret_equal(str::header_value(fields, str("hidden_tag")), hidden_tag)) {
      WEB_LOG(LOG_NOTICE, "WEB: form for %s without the valid hidden tag refused\n", page.c_str());
      send_response(connection, error_page("HTTP/1.1 403 Forbidden\r\n", "The form has expired. Please load the page again."));
      return finish_response(connection);
    }
    apply_settings_form(*this, fields);
    web_settings().RequestStoreToFlash(false);
  }
  handle_get(connection, request, page, str(), false, host);
}

str webserver::read_multipart_form(str&, const str&, const str&) {
  PENDING("webserver::read_multipart_form");
  return str();
}

void webserver::call_list_row_html(const call_list_entry&, int, const str&) {
  PENDING("webserver::call_list_row_html");
}

str webserver::address_import_preview_html(const list<str>&) {
  PENDING("webserver::address_import_preview_html");
  return str();
}

bool webserver::dial_from_wui_allowed() {
  const str value = web_setting(sid::dial_from_wui);
  if (value == "admin_only") return web_gui().admin_mode;
  return parse_bool(value, true);
}

str webserver::variable_text(const str& name) {
  if (name.starts_with(str("f_op")))
    return web_array_setting(aid::fkey, name.substr(4).to_int(0)).field(0, ' ', false, true, true);
  if (name.starts_with(str("f_arg")))
    return web_array_setting(aid::fkey, name.substr(5).to_int(0)).field(1, ' ', false, true, true);
  if (name.starts_with(str("d_op_"))) return setting_value_of(name.substr(5)).field(0, ' ', false, true, true);
  if (name.starts_with(str("d_arg_"))) return setting_value_of(name.substr(6)).field(1, ' ', false, true, true);
  if (name == "extension_board")
    return str::format("%s (%d)", &web_gui().expansion_module_type, web_gui().expansion_module_count);
  return setting_value_of(name);
}

str webserver::tbook_row_html(int& row, const str& display, const str& number, const str& type,
                              const str& identity, const str& index) {
  str out = row ? str("<tr bgcolor=\"#d6dff5\">") : str("<tr>");
  row = !row;
  for (const str* cell : {&display, &number, &type, &identity})
    out += "<td class=\"form\">" + html_attr_escape(*cell) + "</td>";
  const str i = url_encode(index, true);
  const str n = url_encode(number, true);
  const str tag = web_token_required() ? "&amp;hidden_tag=" + hidden_tag : str();
  out += "<td class=\"form\"><a href=\"adr.htm?nameedit=" + i + tag + "\">" + html_attr_escape(get_web_text(51)) +
         "</a></td>";
  out += "<td class=\"form\"><a href=\"adr.htm?namedel=" + i + tag + "\">" + html_attr_escape(get_web_text(52)) +
         "</a></td>";
  if (dial_from_wui_allowed())
    out += "<td class=\"form\"><a href=\"adr.htm?adrnumber=" + n + tag +
           "\"><img src=\"img/telephone.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"dial\"></a></td>";
  out += "</tr>\n";
  return out;
}
