#pragma once
// ContactManagerLdap: searches the configured LDAP directory through the
// program's one client and caches the contacts made from the entries of
// its last search.

#include "contacts/contact_store.h"
#include "contacts/ldap_client.h"

class ContactManagerLdap : public DirectoryStore {
 public:
  explicit ContactManagerLdap(int instance);
  virtual ~ContactManagerLdap();
  ContactManagerLdap(const ContactManagerLdap& o);

  int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) override;

  static void Connect(const str& server);
  static void OnServerResolved(void*, void*);
  static void Disconnect();
  static void OnEntry(const LdapEntry& entry, void* data);
  void AddEntry(const LdapEntry& entry);
};
