// The rows of the page tables: call lists, the local phone book and the
// preview of an uploaded phone-book file with its column selectors. Every
// text that comes from outside (call parties, names, numbers, cells of an
// uploaded file) is escaped; links carry the form tag.

#include "core/encode.h"
#include "settings/language.h"
#include "sip/base/sip_tools.h"
#include "contacts/call_lists.h"
#include "webserver/web_private.h"

namespace {

const char kEditImage[] = "<img src=\"img/edit.gif\" width=\"19\" height=\"12\" border=\"0\" alt=\"edit\"></a>";

// A remote text for a cell: every markup character (& < > " ') as an
// entity; UTF-8 stays as it is (the pages are UTF-8).
str cell_text(const str& text) { return html_attr_escape(text); }

str label_without_colons(const str& text) { return text.trim_char(':'); }

}  // namespace

str html_table_row(const list<str>& cells, bool bold) {
  str out("<tr>");
  for (const str& cell : cells) {
    out += "<td class=\"normalText\">";
    if (bold) out += "<b>";
    out += cell_text(cell.left(42));
    if (bold) out += "</b>";
    out += "</td>\r\n";
  }
  out += "</tr>\r\n";
  return out;
}

void webserver::call_list_row(const call_list_entry& entry, int list_type, const str& context) {
  str param, letter;
  context.split_at(str(":"), param, letter);
  const str tag = hidden_tag_suffix();
  str& out = call_list_html;
  out += "<tr><td class=\"normalText\">" + cell_text(entry.GetDate()) + "</td><td class=\"normalText\">" +
         cell_text(entry.GetTime());
  if (list_type == 1) {
    out += "</td><td class=\"normalText\">" + str(entry.GetCount(), 0);
  } else {
    out += "</td><td class=\"normalText\">" + cell_text(entry.GetDuration());
    out += "</td><td class=\"normalText\">" + cell_text(entry.GetCosts());
  }
  out += "</td><td class=\"normalText\">" + cell_text(identities().normalize_uri(entry.GetLocal())) +
         "</td><td class=\"normalText\">";
  str user, host, port, name_part, outgoing_part;
  if (dialing_allowed()) {
    out += "</td><td class=\"normalText\"><a href=\"index.htm?indexdial=" + str(entry.GetId(), 0) + ";type=" +
           html_escape(letter, true) + tag + "\">" + cell_text(entry.GetRemote()) + "</a>";
    str display, uri, params, scheme, uri_params, headers;
    parse_contact(entry.GetRemote(), display, uri, params, false);
    parse_sip_url(uri, scheme, user, host, port, uri_params, headers);
    // The values are percent-encoded, so that a remote name cannot add
    // fields of its own to the link.
    user = url_encode(user, true);
    if (!display.empty()) name_part = "&name=" + url_encode(display, true);
    if (!entry.GetLocal().empty()) outgoing_part = "&outgoing=" + url_encode(entry.GetLocal(), true);
  }
  const list<str> lines = calls().contact_display_texts(entry.GetRemote());
  if (!lines.empty()) {
    out += "<br>";
    for (const str& line : lines) out += cell_text(line) + " ";
  }
  auto e = [](const str& text) { return html_escape(text, true); };
  if (user.empty() && !host.empty()) {
    str v = e(host);
    if (!port.empty()) v += e(":" + port);
    v += e(name_part + outgoing_part);
    out += "<a href=\"adr.htm?nameadd=" + v + tag + "\">" + kEditImage;
  } else {
    out += "<a href=\"adr.htm?nameadd=" + e(user + name_part + outgoing_part) + tag + "\">" + kEditImage;
    str v = e(user + "@" + host);
    if (!port.empty()) v += e(":" + port);
    v += e(name_part + outgoing_part);
    out += "<a href=\"adr.htm?nameadd=" + v + tag + "\"> " + " " + kEditImage;
  }
  out += "<td class=\"form\" align=\"center\"><a href=\"index.htm?" + html_escape(param, true) + str(entry.GetId(), 0) +
         tag + "\"><img src=\"img/delete.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"delete\"></a></td>\r\n";
  out += "</td></tr>\n";
}

str webserver::address_book_row(int& row, const str& display, const str& number, const str& type,
                                const str& identity, const str& index) {
  const str tag = hidden_tag_suffix();
  const str id = html_escape(index, true);
  str out = row ? str("<tr bgcolor=\"#d6dff5\">") : str("<tr>");
  for (const str* cell : {&display, &number, &type, &identity})
    out += "<td class=\"form\">" + cell_text(*cell) + "</td>\r\n";
  out += "<td class=\"form\" align=\"center\"><a href=\"adr.htm?nameedit=" + id + tag + "#tbook_name\">" +
         kEditImage + "</td>\r\n";
  out += "<td class=\"form\" align=\"center\"><a href=\"adr.htm?namedel=" + id + tag +
         "\"><img src=\"img/delete.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"delete\"></a></td>\r\n";
  if (dialing_allowed()) {
    const int identity_number = identities().identity_for_address(identity, false);
    out += "<td class=\"form\" align=\"center\"><a href=\"adr.htm?adrnumber=" + html_escape(number, true) +
           "&outgoing=line" + str(identity_number, 0) + tag +
           "\"><img src=\"img/telephone.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"dial\"></a></td>\r\n";
  }
  out += "</tr>\r\n";
  row = row ? 0 : 1;
  return out;
}

str webserver::tbook_import_table(const list<list<str>>& rows) {
  auto web_text = [this](const char* key) { return get_web_text_by_key(&store(), str(key)); };
  auto complete = [](const list<str>& row) {
    for (const str& cell : row)
      if (cell == "Member_Alias") return false;
    return true;
  };
  const list<str>* first = nullptr;
  for (const list<str>& row : rows) {
    if (complete(row)) {
      first = &row;
      break;
    }
  }
  if (first == nullptr) return str();
  static const struct {
    const char* value;
    const char* label_key;
    const char* label;
  } kOptions[] = {{"value=\"name\">", "adr_preview_name", nullptr},
                  {"value=\"number\">", "adr_preview_number", nullptr},
                  {"value=\"contact_type\">", "adr_preview_contact_type", nullptr},
                  {"value=\"outgoing_id\">", "adr_preview_outgoing_id", nullptr},
                  {"value=\"first_name\">", "adr_first_name", nullptr},
                  {"value=\"last_name\">", "adr_last_name", nullptr},
                  {"value=\"title\">", "adr_title", nullptr},
                  {"value=\"organization\">", "adr_organization", nullptr},
                  {"value=\"email\">", "adr_email", nullptr},
                  {"value=\"note\">", "adr_note", nullptr},
                  {"value=\"birthday\">", "adr_birthday", nullptr},
                  {"value=\"group\">", "adr_group", nullptr},
                  {"value=\"favorite\">", "adr_favorite", nullptr},
                  {"value=\"photo\">", "adr_photo", nullptr},
                  {"value=\"number_type\">", nullptr, "Number Type"},
                  {"value=\"entry_id\">", nullptr, "Entry Id"}};
  str out;
  if (!tbook_import_note.empty())
    out += "<tr><td class=\"normalText\" colspan=\"" + str(first->count() > 0 ? first->count() : 1, 0) + "\"><b>" +
           cell_text(tbook_import_note) + "</b></td></tr>\r\n";
  out += html_table_row(*first, true);
  out += "<tr>";
  int i = 0;
  for (auto cell = first->begin(); cell.valid(); ++cell, ++i) {
    out += "<td class=\"normalText\"><select name=\"field" + str(i, 0) + "\">";
    out += "<option value=\"\">" + cell_text(web_text("adr_preview_ignore")) + "</option>";
    int position = 0;
    for (const auto& o : kOptions) {
      out += "<option ";
      if (position == i && position < 15) out += "selected=\"\" ";
      const str label = o.label != nullptr ? str(o.label) : web_text(o.label_key);
      out += str(o.value) + cell_text(position >= 4 && position <= 13 ? label_without_colons(label) : label) +
             "</option>";
      ++position;
    }
    out += "</select>\r\n";
  }
  out += "</tr>\r\n";
  bool started = false;
  for (const list<str>& row : rows) {
    started = started || &row == first;
    if (started && complete(row)) out += html_table_row(row, false);
  }
  // The table is applied with the columns chosen above.
  out += "<tr><td class=\"normalText\" colspan=\"" + str(first->count(), 0) +
         "\"><input type=\"checkbox\" name=\"delete\" value=\"on\"> " +
         cell_text(web_text("adr_deleteadrbook")) + " <input type=\"submit\" name=\"SaveAP\" value=\"" +
         html_attr_escape(web_text("adr_save_preview_button")) + "\" class=\"button\"></td></tr>\r\n";
  return out;
}
