// The phone book's answers to the key actions.

#include "gui/phonebook/phonebook_key_answers.h"

#include "gui/phonebook/phonebook.h"
#include "gui/state/state_machine.h"

namespace {

// The phone book's name field and its contact-type field.
constexpr int kTbookName = 1;
constexpr int kTbookContactType = 4;

}  // namespace

void phonebook_key_answers::block_number(const str& name, const str& uri) {
  gui_phonebook::entry_it entry;
  if (!book_.tbook_find_or_make_record(uri, entry)) (void)book_.tbook_change_number(entry, name, kTbookName);
  (void)book_.tbook_change_number(entry, str("deny"), kTbookContactType);
  book_.tbook_changed();
}

void phonebook_key_answers::open_addressbook(int mode) { book_.open_addressbook(mode); }

void phonebook_key_answers::open_tbook_entry(const str& name, const str& uri) {
  gui_phonebook::entry_it entry;
  if (!book_.tbook_find_or_make_record(uri, entry)) {
    (void)book_.tbook_change_number(entry, name, kTbookName);
    book_.tbook_changed();
  }
  book_.tbook_cursor = entry;
  book_.tbook_return_state = machine_.state;
  machine_.goto_state(gui_state::tbook_entry);
}
