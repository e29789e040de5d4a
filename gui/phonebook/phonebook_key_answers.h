#pragma once
// The phone book's answers to the key actions: a number blocked, the
// address book and an entry opened.

#include "fkeys/key_host.h"

class gui_phonebook;
class gui_state_machine;

class phonebook_key_answers final : public key_phonebook_host {
 public:
  // Both outlive the answers.
  phonebook_key_answers(gui_phonebook& book, gui_state_machine& machine) : book_(book), machine_(machine) {}
  phonebook_key_answers(const phonebook_key_answers&) = delete;
  phonebook_key_answers& operator=(const phonebook_key_answers&) = delete;

  void block_number(const str& name, const str& uri) override;
  void open_addressbook(int mode) override;
  void open_tbook_entry(const str& name, const str& uri) override;

 private:
  gui_phonebook& book_;
  gui_state_machine& machine_;
};
