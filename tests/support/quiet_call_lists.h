#pragma once
// Call lists with nothing behind them: no identities, no emergency call,
// contacts of their own, and the store a test points them at (none by
// default).

#include "contacts/call_lists.h"
#include "contacts/contact_manager_registry.h"
#include "emergency/emergency_calls.h"
#include "settings/settings.h"

class quiet_call_lists : public call_lists_host {
 public:
  int call_list_identity(const str&) override { return -1; }
  str call_list_identity_address(int) override { return str(); }
  str call_list_normalize(const str& address) override { return address; }
  void call_list_now(str&, str&) override {}
  str call_list_party_name(const ContactId&, const str&) override { return str(); }
  void call_list_split_party(const str&, str&, str&) override {}
  void call_list_missed_seen() override {}
  void call_list_missed_call(int) override {}
  ContactManagerRegistry& call_list_contacts() override { return contacts; }
  settings* call_list_settings() override { return store; }
  void call_lists_store() override {}

  settings* store = nullptr;
  // The directory client's settings: no directory configured.
  settings contact_settings;
  ContactManagerRegistry contacts{contact_settings};
  EmergencyCalls emergency;
  CallLists lists{*this, emergency};
};
