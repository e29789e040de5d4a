#pragma once
// ContactManagerLdap: searches the configured LDAP directory through the
// program's one client and caches the contacts made from the entries of
// its last search.

#include "contacts/contact_store.h"
#include "contacts/ldap_client.h"

class dns_resolver;

class ContactManagerLdap : public DirectoryStore {
 public:
  // Server names are resolved through dns; without one (null) the server
  // setting must be an address.
  explicit ContactManagerLdap(int instance, dns_resolver* dns = nullptr);
  virtual ~ContactManagerLdap();
  ContactManagerLdap(const ContactManagerLdap& o);

  int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) override;

  void Connect(const str& server);
  // The resolver's callback (first argument: the resolver).
  static void OnServerResolved(void* resolver, void*);
  static void Disconnect();
  static void OnEntry(const LdapEntry& entry, void* data);
  void AddEntry(const LdapEntry& entry);

 private:
  dns_resolver* dns_;
};
