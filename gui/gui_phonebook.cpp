// The GUI's phone book: the host gui_phonebook works through and the
// phone-book members of gui_object, which forward to the component, and
// dialling an entry.

#include "gui/gui_phonebook.h"

#include "contacts/contact_manager_memory.h"
#include "gui/gui_object.h"
#include "sip/sip_interface.h"
#include "webclient/xcapclient.h"

// ---- The host ----------------------------------------------------------------

settings* gui_phonebook_adapter::store() { return gui_.store(); }
str gui_phonebook_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
str gui_phonebook_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }

int gui_phonebook_adapter::current_identity() { return gui_.current_identity(); }
int gui_phonebook_adapter::current_identity_number() { return gui_.current_identity_number(); }
str gui_phonebook_adapter::identity_display_text(int identity) { return gui_.identity_display_text(identity); }
str gui_phonebook_adapter::identity_address_of_line(const str& context, int& line) {
  return gui_.identity_address_of_line(context, line);
}
int gui_phonebook_adapter::identity_of_local_uri(const str& local_uri) {
  return gui_.links().sip.identity_from_uri(local_uri);
}
str gui_phonebook_adapter::make_dial_uri(const str& number, int identity) {
  return gui_.make_dial_uri(number, identity);
}

str gui_phonebook_adapter::normalize_uri(const str& uri) { return gui_object::normalize_uri(uri); }
str gui_phonebook_adapter::uri_user_or_host(const str& uri) { return gui_object::uri_user_or_host(uri); }
str gui_phonebook_adapter::join_uri_parts(const str& user, const str& host, const str& port) {
  return gui_object::join_uri_parts(user, host, port);
}

void gui_phonebook_adapter::xcap_book_changed() {
  if (XcapClient* xcap = XcapClient::instance()) xcap->TbookChanged();
}

void gui_phonebook_adapter::xcap_entry_deleted(const str& entry_id) {
  if (XcapClient* xcap = XcapClient::instance()) xcap->DeleteEntry(entry_id);
}

SelectionListCtx& gui_phonebook_adapter::selection_list() { return gui_.selection_list; }

void gui_phonebook_adapter::rename_memory_contact(const str& number, const str& name) {
  ContactManagerRegistry& registry = gui_.contact_registry();
  ContactManager& m = registry.GetManager(ManagerId(ContactManagers::Memory, gui_.current_identity_number()));
  if (!m.IsValid()) return;
  ContactManagerMemory& memory = static_cast<ContactManagerMemory&>(m);
  ContactId id;
  if (memory.FindByNumber(number, id) != ContactAccessResult::AllGood) return;
  ContactDetail detail(ContactManagers::InternalTbook, DetailCategory::Name, NameSubCategory::DisplayName);
  detail.SetValue(name);
  // The name the phone book gave before is replaced, not joined by another.
  Contact stored;
  if (registry.GetContact(id, stored) == ContactAccessResult::AllGood)
    for (const ContactDetail& d : stored.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName))
      if (d.GetOrigin() == ContactManagers::InternalTbook) detail.SetKey(d.GetKey());
  memory.UpdateDetail(id, detail);
}

// ---- Records ----------------------------------------------------------------

int gui_object::tbook_entry_kind(const tbook_entry& entry) { return phonebook_.tbook_entry_kind(entry); }
list<tbook_entry>::iterator gui_object::tbook_find_by_id(int id) { return phonebook_.tbook_find_by_id(id); }
int gui_object::tbook_free_id() { return phonebook_.tbook_free_id(); }
str gui_object::tbook_normalize_number(const str& number) { return gui_phonebook::tbook_normalize_number(number); }
void gui_object::tbook_normalize_group(str& type, str& group) { phonebook_.tbook_normalize_group(type, group); }
list<tbook_entry>::iterator gui_object::tbook_find_by_number(const str& number, bool no_partial, const str* context) {
  return phonebook_.tbook_find_by_number(number, no_partial, context);
}
str gui_object::tbook_name_for_number(const str& number, bool no_partial) {
  return phonebook_.tbook_name_for_number(number, no_partial);
}
bool gui_object::tbook_has_number(const str& number) { return phonebook_.tbook_has_number(number); }
list<tbook_entry>::iterator gui_object::get_master(const str& number) { return phonebook_.get_master(number); }
list<tbook_entry>::iterator gui_object::get_master_of_member(list<tbook_entry>::iterator entry) {
  return phonebook_.get_master_of_member(entry);
}
void gui_object::tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) {
  phonebook_.tbook_collect_members(entry, members);
}
str gui_object::tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master) {
  return phonebook_.tbook_get_attribute(entry, type, follow_master);
}
str gui_object::tbook_get_text(const tbook_entry& entry, int kind, bool follow_master) {
  return phonebook_.tbook_get_text(entry, kind, follow_master);
}
void gui_object::tbook_reload() { phonebook_.tbook_reload(); }
void gui_object::tbook_changed() { phonebook_.tbook_changed(); }
void gui_object::tbook_clear_marks() { phonebook_.tbook_clear_marks(); }
WebUri gui_object::identity_photo_uri(int identity) { return phonebook_.identity_photo_uri(identity); }
bool gui_object::tbook_sort_changed() { return phonebook_.tbook_sort_changed(); }
int gui_object::tbook_list_format() { return phonebook_.tbook_list_format(); }

// ---- Editing ----------------------------------------------------------------

list<tbook_entry>::iterator gui_object::tbook_make_record(const str& number) {
  return phonebook_.tbook_make_record(number);
}
bool gui_object::tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry, const str& outgoing) {
  return phonebook_.tbook_find_or_make_record(number, entry, outgoing);
}
bool gui_object::tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry) {
  return phonebook_.tbook_find_or_make_record(number, entry);
}
bool gui_object::tbook_number_is_unique(list<tbook_entry>::iterator entry) {
  return phonebook_.tbook_number_is_unique(entry);
}
void gui_object::tbook_change_master_number(const str& number, list<tbook_entry>::iterator master) {
  phonebook_.tbook_change_master_number(number, master);
}
int gui_object::tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind) {
  return phonebook_.tbook_change_number(entry, value, kind);
}
void gui_object::tbook_update_contact(list<tbook_entry>::iterator entry) { phonebook_.tbook_update_contact(entry); }
void gui_object::make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master) {
  phonebook_.make_member(member, master);
}
void gui_object::tbook_remove_entry(list<tbook_entry>::iterator& entry) { phonebook_.tbook_remove_entry(entry); }
bool gui_object::tbook_delete_by_id(int id) { return phonebook_.tbook_delete_by_id(id); }
void gui_object::tbook_delete_all() { phonebook_.tbook_delete_all(); }
void gui_object::tbook_straiten() { phonebook_.tbook_straiten(); }

// ---- Web import, callers and the XCAP view --------------------------------------

void gui_object::tbook_apply_web_form(const str& form) { phonebook_.tbook_apply_web_form(tbook_upload_rows, form); }
list<str> gui_object::contact_display_texts(const str& party) { return phonebook_.contact_display_texts(party); }
bool gui_object::caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type) {
  return phonebook_.caller_in_phone_book(caller_uri, local_uri, contact_type);
}
tbook_records& gui_object::xcap_records() { return phonebook_.xcap_records(); }

str gui_object::user_at_host(const str& party) {
  str user, host, port;
  if (!party.empty()) gui_phonebook::split_party(party, user, host, port);
  return join_uri_parts(user, host, str());
}

// ---- Dialling an entry ------------------------------------------------------------

bool gui_object::tbook_dial_entry(list<tbook_entry>::iterator entry, const str& key) {
  if (!entry.valid()) return false;
  const str number = tbook_get_attribute(*entry, 2, true);
  channel_iterator channel = find_channel_by_uri(number);
  if (channel.valid()) {
    switch (channel->call_state) {
      case line_status::connected:
      case line_status::holding:
      case line_status::on_hold:
      case line_status::ringing:
      case line_status::calling:
      case line_status::ringback:
      case line_status::auto_redial: return false;
      default: break;
    }
  }
  int line = 0;
  str caller = identity_address_of_line(entry->context, line);
  if (caller.empty()) caller = usable_identity_address();
  dial(audio_device_of_key(key), entry->number, caller, str());
  return true;
}

// ---- The list's filters and rows ----

void gui_object::tbook_reset_filters() { phonebook_.tbook_reset_filters(); }
void gui_object::tbook_apply_filter(const tbook_filter& filter) { phonebook_.tbook_apply_filter(filter); }
void gui_object::tbook_remove_filter(const tbook_filter& filter) { phonebook_.tbook_remove_filter(filter); }
void gui_object::tbook_filter_list(list<tbook_entry>& entries, const tbook_filter& filter) {
  phonebook_.tbook_filter_list(entries, filter);
}
void gui_object::tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching) {
  phonebook_.tbook_filter_list(entries, attribute, text, keep_matching);
}
str gui_object::tbook_row_text(const tbook_entry& entry, int mode, str& key) {
  return phonebook_.tbook_row_text(entry, mode, key);
}
void gui_object::tbook_list_texts(const list<tbook_entry>& entries, int mode, list<str>& items, list<str>& values,
                                  list<str>& starts) {
  phonebook_.tbook_list_texts(entries, mode, items, values, starts);
}

// ---- The entry screen's edit sequence ----

str gui_object::tbook_field_label(int kind) { return phonebook_.tbook_field_label(kind); }
str gui_object::tbook_field_title(int attribute) { return phonebook_.tbook_field_title(attribute); }
bool gui_object::tbook_start_edit() {
  str item, value;
  selection_list.get_selected(item, value);
  return phonebook_.tbook_start_edit(value);
}

// ---- The list of the book's screen ----

void gui_object::fill_addressbook_list() { phonebook_.fill_addressbook_list(); }
void gui_object::setup_addressbook_list() { phonebook_.setup_addressbook_list(); }
void gui_object::tbook_follow_selection() { phonebook_.tbook_follow_selection(); }
void gui_object::addressbook_member_rows(const tbook_entry& entry) { phonebook_.addressbook_member_rows(entry); }
bool gui_object::tbook_cursor_next() { return phonebook_.tbook_cursor_next(); }
bool gui_object::tbook_cursor_prev() { return phonebook_.tbook_cursor_prev(); }
