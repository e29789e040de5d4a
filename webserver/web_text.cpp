// Error pages, the phone-book export and the text utilities of the pages.

#include "core/encode.h"
#include "core/files.h"
#include "settings/tbook_entry.h"
#include "xml/xml_tree.h"
#include "webserver/web_private.h"

// Assembles complete error responses, exports the phone book as CSV and converts text for pages.
// The export goes entry by entry through csv_field, which adds separators and quotes, while
// bare_file_name decides whether a photo is read from disk. The remaining functions work on their
// argument alone.
str webserver::error_page(const str& status_line, const str& message) {
  str body("<HTML><HEAD>\r\n<TITLE>qelt VoIP phone: Error</TITLE>\r\n</HEAD><BODY>\r\n<H1>");
  body += message;
  body += "</H1>\r\nPlease ask your system administrator to check the pha log file.<P>\r\n</BODY></HTML>\r\n";
  // The status line must bring its own line break, since the first header follows directly.
  str out = status_line;
  out += "Content-Type: text/html\r\nCache-Control: no-cache\r\nCache-Control: no-store\r\n";
  out += "Server: qelt embedded\r\n";
  out += str::format("Content-Length: %d\r\n\r\n", body.length());
  out += body;
  return out;
}

namespace {

// One CSV field (RFC 4180): quoted, inner quotes doubled.
void csv_field(str& line, const str& value) {
  // Even an empty first value leaves two quotes in the line, so the comma test also holds for the
  // second field.
  if (!line.empty()) line += ',';
  line += '"';
  line += value.replace_all(str("\""), str("\"\""));
  line += '"';
}

// A photo file name names a file of the photo folder only.
bool bare_file_name(const str& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (int i = 0; i < name.length(); ++i) {
    char c = name[i];
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

}  // namespace

// Writes no heading row, so tbook_parse_csv must be called with first_line false to keep the first
// entry. Column order is part of the format.
str webserver::tbook_csv() {
  str out;
  for (const tbook_entry& e : phonebook().tbook_entries()) {
    str line;
    csv_field(line, e.name);
    csv_field(line, e.number);
    csv_field(line, e.type);
    csv_field(line, e.context);
    csv_field(line, e.first_name);
    csv_field(line, e.last_name);
    csv_field(line, e.title);
    csv_field(line, e.organization);
    csv_field(line, e.email);
    csv_field(line, e.note);
    str birthday;
    // Day 5, month 3 and year 1980 give "5.3.1980"; if day or month is 0, only the year remains.
    if (e.birthday_day != 0 && e.birthday_month != 0)
      birthday = str::format("%d.%d.", static_cast<int>(e.birthday_day), static_cast<int>(e.birthday_month));
    birthday += e.birthday_year;
    csv_field(line, birthday);
    csv_field(line, e.group);
    csv_field(line, str(e.fav ? "true" : "false"));
    str photo;
    if (bare_file_name(e.photo_filename)) photo = base64_encode(file_read("/mnt/photo/" + e.photo_filename));
    if (e.action_url.IsSet()) photo += e.action_url.ToString(false);
    csv_field(line, photo);
    csv_field(line, e.number_type);
    csv_field(line, e.entry_id);
    out += line;
    out += "\r\n";
  }
  return out;
}

str html_char_refs(const str& text) {
  // Equal counts mean that every character is one byte, so nothing needs converting.
  if (text.utf8_length() == text.length()) return text;
  str out;
  const int n = text.length();
  for (int i = 0; i < n;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int len = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4
              : (lead & 0xfc) == 0xf8 ? 5 : 6;
    if (len == 1) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The UCS-2 pair has its high byte first: the bytes C3 A9 become 00 E9, thus 0 * 256 + 233 and
    // "&#233;".
    const str two = text.substr(i, len).utf8_to_ucs2();
    if (two.length() >= 2)
      out += str::format("&#%d;", static_cast<unsigned char>(two[0]) * 256 + static_cast<unsigned char>(two[1]));
    i += len;
  }
  return out;
}

str web_unescape(const str& text) { return xml_unescape(text); }

// Used for attribute values and for text between tags alike.
str html_attr_escape(const str& text) { return xml_escape(text); }
