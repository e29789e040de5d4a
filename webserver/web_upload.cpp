// File uploads by multipart/form-data: the parts that carry files act
// (phone book, contact photo, settings file, own certificate, parameter
// map, dial plan, server certificate), the other fields come back as
// "name: value" lines. The readers of the phone-book import formats: CSV
// and UTF-16 little-endian tab-separated text, and the phone book's own
// XML.
//
// Nothing acts before the whole body has been split and checked: the
// form's hidden tag, and administrator rights for every part that changes
// settings, certificates or the parameter map.

#include "core/message.h"
#include "core/uri.h"
#include "provisioning/provisioning.h"
#include "settings/document_check.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"
#include "tls/certificates.h"
#include "tr69/tr69.h"
#include "webserver/web_private.h"
#include "xml/xml_recover.h"
#include "xml/xml_tree.h"

namespace {

struct upload_part {
  str name;
  str content;
};

// The parts with content; false when the closing delimiter is missing.
bool split_parts(const str& body, const str& boundary, list<upload_part>& parts) {
  const str closing = "\r\n--" + boundary + "--";
  const int end = body.find(closing, true);
  if (end < 0) {
    WEB_LOG(LOG_ERROR, "multipart/form-data: Could not find end %s in body\n", boundary.c_str());
    return false;
  }
  str text = body.substr(0, end);
  const str first = "--" + boundary;
  const int start = text.find(first, true);
  text = start < 0 ? str() : text.substr(start + first.length() + 2);
  const str separator = "\r\n--" + boundary;
  while (!text.empty()) {
    const int next = text.find(separator, true);
    const str part = next < 0 ? text : text.substr(0, next);
    text = next < 0 ? str() : text.substr(next + separator.length());
    const str disposition = str::header_value(message_headers(part), str("content-disposition"));
    const int semi = disposition.find(';');
    const str params = semi < 0 ? str() : disposition.substr(semi + 1).trim();
    upload_part p;
    p.name = get_header_param(params, str("name"), ';').trim().trim_char('"');
    p.content = message_body(part);
    if (!p.content.empty()) parts.push_back(p);
  }
  return true;
}

bool is_admin_part(const str& name) {
  static const char* const kNames[] = {"man_set_file",  "cert_file",       "load_param_map",
                                       "load_dialplan", "add_certificate", "enable_tls_server_authentication"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// An uploaded settings file replaces every setting: it is checked whole
// first, and one that cannot be stored as it is changes nothing. False,
// with the reason for the page, when refused.
bool load_settings_by_hand(webserver& ws, const str& content, str& refusal) {
  settings& set = ws.store();
  str reason;
  if (check_settings_document(set, content, true, reason) != settings_document_fault::none) {
    WEB_LOG(LOG_ERROR, "Conf setup: uploaded settings file refused, nothing changed: %s\n", reason.c_str());
    refusal = "The settings file was not loaded: " + reason + ". The stored settings are unchanged.";
    return false;
  }
  set.set_finished(false);
  WEB_LOG(LOG_DEBUG0, "Conf setup: load settings manually: reset\n");
  set.factory_reset(false);
  set.set_force_write(true);
  ws.device().load_settings_manually(content);
  ws.links().sip.reboot_request(true, false);
  return true;
}

// Splits at the first separator outside quotes, as the CSV reader does.
str unquote_csv_field(str& record, char separator) {
  str field;
  if (!record.empty() && record[0] == '"') {
    int i = 1;
    const int n = record.length();
    for (; i < n; ++i) {
      if (record[i] != '"') {
        field += record[i];
        continue;
      }
      if (i + 1 < n && record[i + 1] == '"') {
        field += '"';
        ++i;
        continue;
      }
      break;
    }
    if (i >= n) {
      record = str();
      return field;
    }
    const int sep = record.find(separator, i + 1);
    record = sep < 0 ? str() : record.substr(sep + 1);
    return field;
  }
  const int sep = record.find(separator);
  if (sep < 0) {
    field = record;
    record = str();
  } else {
    field = record.substr(0, sep);
    record = record.substr(sep + 1);
  }
  return field;
}

// A page of the page folder: no folders, no hidden names.
bool plain_page_name(const str& name) {
  if (name.empty() || name[0] == '.') return false;
  for (int i = 0; i < name.length(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.'))
      return false;
  }
  return true;
}

unsigned unit_at(const str& text, int i) {
  return static_cast<unsigned char>(text[i]) | (static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8);
}

}  // namespace

str tbook_csv_cut_record(str& text) {
  bool quoted = false;
  const int n = text.length();
  int i = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '"') {
      if (i + 1 < n && text[i + 1] == '"') ++i;
      else quoted = !quoted;
    } else if (c == '\n' && !quoted) {
      break;
    }
  }
  str record = text.substr(0, i).trim(str("\r\n"));
  text = i < n ? text.substr(i + 1) : str();
  return record;
}

str tbook_csv_cut_field(str& record, char separator) { return unquote_csv_field(record, separator); }

str tbook_utf16_cut_line(str& text) {
  str line;
  int i = 0;
  const int n = text.length() - 1;
  bool ended = false;
  for (; i < n; i += 2) {
    const unsigned unit = unit_at(text, i);
    if (unit == 0x000a) {
      i += 2;
      ended = true;
      break;
    }
    line += static_cast<char>(unit >> 8);
    line += static_cast<char>(unit & 0xff);
  }
  if (ended && line.length() >= 2 && line[line.length() - 2] == 0 && line[line.length() - 1] == '\r')
    line = line.substr(0, line.length() - 2);
  text = i < text.length() ? text.substr(i) : str();
  return line;
}

str tbook_utf16_cut_field(str& line) {
  str field;
  int i = 0;
  const int n = line.length() - 1;
  for (; i < n; i += 2) {
    if (line[i] == 0 && line[i + 1] == '\t') {
      i += 2;
      break;
    }
    field += line[i];
    field += line[i + 1];
  }
  line = i < line.length() ? line.substr(i) : str();
  if (field.length() >= 4 && field[0] == 0 && field[1] == '"') {
    str inner;
    for (int k = 2; k + 1 < field.length() - 2; k += 2) {
      if (field[k] == 0 && field[k + 1] == '"' && k + 3 < field.length() - 2) k += 2;
      inner += field[k];
      inner += field[k + 1];
    }
    field = inner;
  }
  return field;
}

namespace {

// The rows of an import file within its bounds: `cut_line` cuts a line off
// the text (none left when `more` is false), `cut_field` a field off a line.
template <typename More, typename CutLine, typename CutField>
list<list<str>> import_rows(str text, bool first_line, import_left_out* left_out, More more, CutLine cut_line,
                            CutField cut_field) {
  list<list<str>> rows;
  import_left_out left;
  bool first = true;
  while (more(text)) {
    if (rows.count() >= kImportRows) {
      left.rows = true;
      break;
    }
    str line = cut_line(text);
    list<str> row;
    while (!line.empty()) {
      if (row.count() >= kImportColumns) {
        left.columns = true;
        break;
      }
      row.push_back(cut_field(line));
    }
    if (!(first && first_line)) rows.push_back(row);
    first = false;
  }
  if (left_out != nullptr) *left_out = left;
  return rows;
}

}  // namespace

list<list<str>> tbook_parse_csv(const str& file, bool first_line, import_left_out* left_out) {
  return import_rows(
      file, first_line, left_out, [](const str& text) { return !text.empty(); },
      [](str& text) { return tbook_csv_cut_record(text); },
      [](str& record) { return xml_unescape(tbook_csv_cut_field(record, ',')); });
}

list<list<str>> tbook_parse_unicode(const str& file, bool first_line, import_left_out* left_out) {
  str text = file;
  if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xff) text = text.substr(2);
  return import_rows(
      text, first_line, left_out, [](const str& t) { return t.length() >= 2; },
      [](str& t) { return tbook_utf16_cut_line(t); }, [](str& line) { return tbook_utf16_cut_field(line).ucs2_to_utf8(); });
}

namespace {

// The preview's words for what an import left unread; empty when nothing.
str import_note(const import_left_out& left) {
  str note;
  if (left.rows) {
    note = str::format("The file holds more rows than the phone book's %d entries: only its first %d rows were read.",
                       kImportRows, kImportRows);
    WEB_LOG(LOG_NOTICE, "WEB: phone-book import: only the first %d rows were read\n", kImportRows);
  }
  if (left.columns) {
    if (!note.empty()) note += " ";
    note += str::format("Of rows with more than %d fields only the first %d were read.", kImportColumns, kImportColumns);
    WEB_LOG(LOG_NOTICE, "WEB: phone-book import: only the first %d fields of a row were read\n", kImportColumns);
  }
  return note;
}

// A phone book in the page's own download format (tbook.xml), read by the
// phone-book reading rules into the book and stored. Only a phone-book
// document is taken: this import has the phone book's rights, not the
// settings'. False, with the reason for the page, when refused.
bool import_tbook_xml(webserver& ws, const str& content, str& refusal) {
  int offset = -1;
  str reason;
  xml_tree document;
  if (!xml_well_formed(content, &offset)) {
    reason = str::format("it is damaged at byte %d", offset);
  } else {
    document = xml_tree(content, true);
    const str& root = document.GetTagName();
    if (!(root == "tbook" || root == "phone-book")) reason = "it is no phone book (its root element is not tbook)";
  }
  if (!reason.empty()) {
    WEB_LOG(LOG_ERROR, "WEB: phone-book import: XML file refused, nothing changed: %s\n", reason.c_str());
    refusal = "The phone-book file was not read: " + reason + ". The phone book is unchanged.";
    return false;
  }
  (void)ws.store().read_xml_settings(document);
  web_phonebook& book = ws.phonebook();
  book.tbook_upload_rows().clear();
  book.tbook_changed();
  WEB_LOG(LOG_NOTICE, "WEB: phone-book import: XML file read, the book holds %d entries\n",
          book.tbook_entries().count());
  return true;
}

}  // namespace

str webserver::parse_multipart_upload(str& page_name, const str& body, const str& boundary) {
  upload_refused = 0;
  tbook_edit[kTbUploadedPhoto] = str();
  list<upload_part> parts;
  if (!split_parts(body, boundary, parts)) return str();

  // The checks come first: no part acts in a refused form.
  str tag;
  bool admin_parts = false;
  for (const upload_part& p : parts) {
    if (p.name == "hidden_tag" && tag.empty()) tag = p.content.trim();
    admin_parts = admin_parts || is_admin_part(p.name);
  }
  if (!form_tag_accepted(tag)) {
    WEB_LOG(LOG_INFO, "Invalid request due to nonmatching tag! (Re)Authentication started!\n");
    upload_refused = 1;
    return str();
  }
  if (admin_parts && !admin_request()) {
    WEB_LOG(LOG_NOTICE, "WEB: upload refused, administrator rights needed\n");
    upload_refused = 2;
    return str();
  }

  settings& set = store();
  str result, tbook_file, file_type, first_line;
  bool have_tbook = false;
  for (const upload_part& p : parts) {
    const str& n = p.name;
    if (n == "user_file") {
      tbook_file = p.content;
      have_tbook = true;
    } else if (n == "tbook_photo") {
      tbook_edit[kTbUploadedPhoto] = p.content;
    } else if (n == "man_set_file") {
      if (!load_settings_by_hand(*this, p.content, upload_refusal)) upload_refused = 3;
    } else if (n == "cert_file") {
      set.set_value(sid::webserver_cert, p.content);
    } else if (n == "load_param_map") {
      links_.cwmp.params.set_map(p.content, str("Read in user uploaded param_file\n"), true);
    } else if (n == "load_dialplan") {
      set.replace_dialplan = 1;
      set.read_xml_text(p.content, 0);
      set.replace_dialplan = 0;
    } else if (n == "add_certificate") {
      tls::AddServerCertificate(set, p.content);
    } else if (n == "file_type") {
      file_type = p.content;
    } else if (n == "first_line") {
      first_line = p.content;
    } else if (n == "redirect_page") {
      if (plain_page_name(p.content)) page_name = p.content;
    } else if (n == "enable_tls_server_authentication") {
      set.set_value(sid::tls_server_authentication, str("on"));
      links_.sip.reboot_request(true, false);
    } else {
      str::header_set(result, n, p.content, ':', str(" "));
    }
  }
  if (have_tbook) {
    const bool header = parse_bool(first_line, true);
    const str type = file_type.trim();
    list<list<str>>& rows = phonebook().tbook_upload_rows();
    import_left_out left;
    if (type == "xml") {
      tbook_import_note = str();
      if (!import_tbook_xml(*this, tbook_file, upload_refusal)) upload_refused = 3;
    } else if (type == "csv" || type == "csvjis" || type == "unicode") {
      rows = type == "unicode" ? tbook_parse_unicode(tbook_file, header, &left)
                               : tbook_parse_csv(tbook_file, header, &left);
      tbook_import_note = import_note(left);
    } else {
      WEB_LOG(LOG_CRITIC, "Unknown file type %s\n", type.c_str());
    }
  }
  return result;
}
