// What the calls ask of the phone book and the remote parties' contacts.

#include "gui/phonebook/phonebook.h"

void gui_phonebook::calls_answers::remote_party_named(const str& address, const str& name, const ContactId& id) {
  book_.store_remote_party(address, name, id, false);
}
void gui_phonebook::calls_answers::contact_texts(const ContactId& id, bool no_line_prefix, list<str>& texts) {
  texts = book_.contact_display_texts(id, no_line_prefix);
}
void gui_phonebook::calls_answers::call_for_text(const line_status& channel, str& text) {
  text = book_.call_for_text(channel);
}
void gui_phonebook::calls_answers::party_text(const str& party, str& text) {
  text = book_.format_remote_identity(party);
}
void gui_phonebook::calls_answers::contact_for_numbers(const list<str>& numbers, int identity, bool always_new,
                                                       ContactId& id) {
  id = book_.contact_id_for_numbers(numbers, identity, always_new);
}
// The caller's address is worked out only when there is a book to look in.
void gui_phonebook::calls_answers::caller_in_phone_book(const str& caller, const str& local_address, str& caller_class,
                                                        bool& found) {
  found = !book_.tbook_entries.empty() &&
          book_.caller_in_phone_book(gui_phonebook::user_at_host(caller), local_address, caller_class);
}
void gui_phonebook::calls_answers::incoming_caller_contact(const str& caller, const str& reply_to, int identity,
                                                           ContactId& id) {
  id = book_.incoming_caller_contact(caller, reply_to, identity);
}
