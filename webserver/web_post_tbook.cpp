// The phone-book forms of the address-book page (add, change, member,
// delete, edit and prefill, import), the selections of the contact pages
// and the certificate forms.

#include <cstring>

#include "settings/language.h"
#include "settings/settings.h"
#include "settings/tbook_entry.h"
#include "tls/certificates.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"
#include "xml/xml_tree.h"

namespace {

// The phone's "Delete this entry?", the delete question of one entry.
constexpr int kDeleteEntryQuestion = 706;

// Attribute kinds of the phone book.
enum {
  kName = 1, kNumber = 2, kContactType = 4, kOutgoing = 5, kFirstName = 6, kLastName = 7, kNumberType = 8,
  kGroup = 9, kBirthday = 10, kTitle = 14, kOrganization = 15, kEmail = 16, kNote = 17, kPhoto = 18,
  kActionUrl = 19, kFavorite = 20
};

// The entry id that follows a prefix in the decoded form, and the field of
// that name; false when the prefix does not occur.
bool prefixed_field(const form_call& f, const char* prefix, str& id, str& field_name) {
  const int at = f.fields.find(str(prefix), true);
  if (at < 0) return false;
  const str rest = f.fields.substr(at + static_cast<int>(strlen(prefix)));
  const int colon = rest.find(':');
  id = (colon >= 0 ? rest.substr(0, colon) : rest).trim();
  field_name = str(prefix) + id;
  return true;
}

bool add_or_change(form_call& f) {
  web_phonebook& book = f.ws.phonebook();
  enum { kAdd, kMember, kChange } action = kAdd;
  str id;
  if (!f.set("ADD_BOOK")) {
    str name;
    if (prefixed_field(f, "TB_ADD_MEMBER_", id, name)) action = kMember;
    else if (prefixed_field(f, "TB_CHANGE_", id, name)) action = kChange;
    else return false;
    if (str::header_value(f.fields, name).empty()) return false;
  }
  const str name = xml_unescape(xml_unescape(f.field("tbook_name")));
  // The number as the multipart parser left it, so a "+" stays a "+".
  const str number = xml_unescape(str::header_value(f.raw, str("tbook_number")));
  const str outgoing = f.field("tbook_outgoingid");
  list<tbook_entry>::iterator entry;
  if (action == kChange) {
    entry = book.tbook_find_by_id(form_decimal(id));
    book.tbook_change_number(entry, number, kNumber);
  } else {
    book.tbook_find_or_make_record(number, entry, outgoing);
  }
  static const struct {
    const char* field;
    int kind;
  } kAttributes[] = {{"tbook_contact", kContactType},        {"tbook_outgoingid", kOutgoing},
                     {"tbook_nr_type", kNumberType},         {"tbook_first_name", kFirstName},
                     {"tbook_last_name", kLastName},         {"tbook_title", kTitle},
                     {"tbook_organization", kOrganization},  {"tbook_email", kEmail},
                     {"tbook_note", kNote},                  {"tbook_birthday", kBirthday},
                     {"tbook_group", kGroup},                {"tbook_favorit", kFavorite}};
  book.tbook_change_number(entry, name, kName);
  for (const auto& a : kAttributes) book.tbook_change_number(entry, f.field(a.field), a.kind);
  const str& photo = f.ws.tbook_edit[webserver::kTbUploadedPhoto];
  if (!photo.empty()) book.tbook_change_number(entry, photo, kPhoto);
  book.tbook_change_number(entry, f.field("tbook_action_url"), kActionUrl);
  if (action == kMember) book.make_member(entry, book.tbook_find_by_id(form_decimal(id)));
  book.tbook_changed();
  f.store_changes();
  f.serve(f.page.field(0, '?'));
  return true;
}

void load_entry(webserver& ws, int id) {
  web_phonebook& book = ws.phonebook();
  auto entry = book.tbook_find_by_id(id);
  if (!entry.valid()) return;
  static const struct {
    int field;
    int kind;
    bool refs;
  } kFields[] = {{webserver::kTbName, kName, true},
                 {webserver::kTbNumber, kNumber, false},
                 {webserver::kTbNumberType, kNumberType, false},
                 {webserver::kTbContactType, kContactType, false},
                 {webserver::kTbOutgoing, kOutgoing, false},
                 {webserver::kTbFirstName, kFirstName, true},
                 {webserver::kTbLastName, kLastName, true},
                 {webserver::kTbTitle, kTitle, true},
                 {webserver::kTbOrganization, kOrganization, true},
                 {webserver::kTbEmail, kEmail, true},
                 {webserver::kTbNote, kNote, true},
                 {webserver::kTbGroup, kGroup, false},
                 {webserver::kTbBirthday, kBirthday, true},
                 {webserver::kTbPhoto, kPhoto, true},
                 {webserver::kTbActionUrl, kActionUrl, true}};
  for (const auto& k : kFields) {
    const str value = book.tbook_get_attribute(*entry, k.kind, false);
    ws.tbook_edit[k.field] = k.refs ? html_char_refs(value) : value;
  }
  ws.tbook_edit[webserver::kTbSearch] = html_char_refs(entry->search);
  ws.tbook_edit[webserver::kTbIndex] = str(entry->id, 0);
  ws.tbook_favorite = book.tbook_get_attribute(*entry, kFavorite, false).equals("true", 4, false) ? 1 : 0;
  if (book.tbook_entry_kind(*entry) == 2) ws.tbook_edit[webserver::kTbNumber] = str();
}

void prefill_entry(form_call& f) {
  webserver& ws = f.ws;
  ws.tbook_edit[webserver::kTbName] = html_char_refs(xml_unescape(f.field("name")));
  ws.tbook_edit[webserver::kTbNumber] = xml_unescape(f.field("nameadd"));
  const int n = ws.identities().identity_for_address(f.field("outgoing"), false);
  ws.tbook_edit[webserver::kTbOutgoing] = n >= 0 ? "line" + str(n, 0) : str("active");
}

// The confirmation page asks whether the entry goes: the entry's name and
// number, the phone's own question for a delete of one entry.
void ask_entry_delete(webserver& ws, const tbook_entry& entry) {
  web_phonebook& book = ws.phonebook();
  const str name = book.tbook_get_attribute(entry, kName, true);
  const str number = book.tbook_get_attribute(entry, kNumber, false);
  str who = name.empty() ? number : number.empty() ? name : name + " (" + number + ")";
  const str question = get_text(kDeleteEntryQuestion);
  ask_confirm(ws, who.empty() ? question : who + ": " + question, "DEL_TBOOK_NO", "namedel:" + str(entry.id, 0));
}

}  // namespace

bool certificate_forms(form_call& f) {
  const str del = f.field("del");
  const str add = f.field("add");
  if (!del.empty()) {
    tls::DeleteServerCertificate(del);
    f.ws.store().need_reboot_pending = 1;
    f.redirect(str("certificates_server_certs.htm"));
    return true;
  }
  if (!add.empty()) {
    tls::AddServerCertificateData(add);
    f.redirect(str("certificates_unknown_certs.htm"));
    return true;
  }
  return false;
}

void page_selection_row(form_call& f) {
  if (f.page.equals("contacts.htm", 12, false)) {
    webserver::request_query.contactmanager = f.field("contactmanager");
    webserver::request_query.identity = f.field("identity");
  } else if (f.page.equals("xml_entities.htm", 16, false)) {
    webserver::request_query.type = f.field("type");
    const str index = f.field("index");
    bool digit = false;
    for (int i = 0; i < index.length(); ++i) digit = digit || (index[i] >= '0' && index[i] <= '9');
    webserver::request_query.index = digit ? form_decimal(index) : -1;
  }
}

bool tbook_apply_row(form_call& f) {
  // A pressed button counts whatever its label: a browser sends an
  // unlabelled one with an empty value.
  if (str::header_line(f.fields, str("SaveAP")).empty()) return false;
  f.ws.phonebook().tbook_apply_web_form(f.fields);
  f.store_changes();
  f.serve(f.page);
  return true;
}

bool tbook_entry_rows(form_call& f) {
  if (f.set("GET_PHOTO_URI")) {
    const int at = f.page.find(str("?l="), true);
    const int n = at >= 0 ? form_decimal(f.page.substr(at + 3)) : 0;
    if (n > 0 && !f.ws.refuse_setting("user_pic" + str(n, 0)))
      f.ws.store().set_array_value(aid::user_pic, n, f.ws.identities().identity_photo_uri(n).ToString(true));
    f.serve(f.page);
    return true;
  }
  if (add_or_change(f)) return true;
  if (f.set("namedel")) {
    web_phonebook& book = f.ws.phonebook();
    const int id = f.number("namedel");
    // The delete icon of the book's list asks first; the confirmation
    // page answers with the same field.
    const auto entry = book.tbook_find_by_id(id);
    if (!f.page.equals("confirm.htm", 11, false) && entry.valid()) {
      ask_entry_delete(f.ws, *entry);
      f.redirect(str("confirm.htm"));
      return true;
    }
    book.tbook_delete_by_id(id);
    f.redirect(str("adr.htm"));
    return true;
  }
  return false;
}

bool tbook_edit_rows(form_call& f) {
  if (f.set("nameedit")) {
    load_entry(f.ws, f.number("nameedit"));
    f.redirect(str("adr.htm"));
    return true;
  }
  if (f.set("nameadd")) {
    prefill_entry(f);
    f.redirect(str("adr.htm"));
    return true;
  }
  if (f.set("DEL_TBOOK")) {
    f.ws.phonebook().tbook_delete_all();
    // A person's delete: the empty book is stored like any other change.
    f.ws.phonebook().tbook_changed();
    f.redirect(str("adr.htm"));
    return true;
  }
  return false;
}
