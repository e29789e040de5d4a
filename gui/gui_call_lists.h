/*
 * Joins two interfaces in one object: call_lists_host, through which the lists ask for identities,
 * times, names and storage, and call_list_events, through which the list screens ask for pop-ups,
 * dialling and transfers. The only state held here is a reference to gui_object, so both halves
 * work on the same GUI. The host half mostly returns its answers, while the events half hands them
 * back through reference parameters such as text, name, identity and done.
 */
#pragma once
// The GUI's side of the call lists: what the lists ask of the GUI and what
// their screens ask of the components above them.

#include <functional>

#include "contacts/call_lists.h"
#include "gui/lists/call_list_screens.h"

class gui_object;

class gui_call_lists : public call_lists_host, public call_list_events {
 public:
  explicit gui_call_lists(gui_object& gui);
  gui_call_lists(const gui_call_lists&) = delete;
  gui_call_lists& operator=(const gui_call_lists&) = delete;

  // call_lists_host
  int call_list_identity(const str& local_address) override;
  str call_list_identity_address(int index) override;
  str call_list_normalize(const str& address) override;
  void call_list_now(str& time_text, str& date_text) override;
  str call_list_party_name(const ContactId& contact, const str& remote) override;
  void call_list_split_party(const str& party, str& display, str& uri) override;
  void call_list_missed_seen() override;
  void call_list_missed_call(int identity_index) override;
  ContactManagerRegistry& call_list_contacts() override;
  settings* call_list_settings() override;
  void call_lists_store() override;

  // call_list_events
  void show_message(const str& title, const str& text, int ms) override;
  void now(str& time_text, str& date_text) override;
  void party_text(const str& party, str& text) override;
  void entry_name(const ContactId& contact, const str& remote, str& name) override;
  void save_to_phone_book(const str& name, const str& uri) override;
  void identity_for_address(const str& address, int& identity) override;
  void make_call(const str& local, const str& number) override;
  void prepare_to_dial(const str& number) override;
  void transfer(const str& number, const str& local, bool& done) override;
  void missed_calls_seen() override;

 private:
  // Not owned: the gui_object has to outlive this object, since a reference can't be cleared or
  // pointed elsewhere.
  gui_object& gui_;
};
