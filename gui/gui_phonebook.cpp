// The GUI's phone book: the host gui_phonebook works through and the
// phone-book members of gui_object, which forward to the component.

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
str gui_phonebook_adapter::make_dial_uri(const str& number, int identity) { return gui_.make_dial_uri(number, identity); }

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

void gui_phonebook_adapter::rename_memory_contact(const str& number, const str& name) {
  (void)number;
  (void)name;
}
