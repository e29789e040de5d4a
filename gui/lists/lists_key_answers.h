#pragma once
// The list screens' answers to the key actions: the contact lists, the
// contact pool and the call lists opened.

#include "fkeys/key_host.h"

class CallListsUtils;
class ContactUtils;

class lists_key_answers final : public key_lists_host {
 public:
  // Both outlive the answers.
  lists_key_answers(ContactUtils& contact_lists, CallListsUtils& call_lists)
      : contact_lists_(contact_lists), call_lists_(call_lists) {}
  lists_key_answers(const lists_key_answers&) = delete;
  lists_key_answers& operator=(const lists_key_answers&) = delete;

  void show_contact_list(int manager, const str& input_default, const str& sort, bool predict,
                         bool transfer) override;
  void open_contact_pool() override;
  void open_call_lists(int type, bool transfer) override;

 private:
  ContactUtils& contact_lists_;
  CallListsUtils& call_lists_;
};
