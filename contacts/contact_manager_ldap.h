#pragma once
// ContactManagerLdap: searches the configured LDAP directory through the
// registry's client and caches the contacts made from the entries of its
// last search.

#include "contacts/contact_store.h"
#include "contacts/ldap_client.h"

class dns_resolver;

class ContactManagerLdap : public DirectoryStore {
 public:
  // Searches through the client (which outlives the manager) with the
  // settings it reads; server names are resolved through dns, without one
  // (null) the server setting must be an address.
  ContactManagerLdap(int instance, ldap& client, dns_resolver* dns = nullptr);
  virtual ~ContactManagerLdap();
  ContactManagerLdap(const ContactManagerLdap& o);

  int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) override;

  void Connect(const str& server);
  // The resolver's callback (the resolver, the client).
  static void OnServerResolved(void* resolver, void* client);
  static void OnEntry(const LdapEntry& entry, void* data);
  void AddEntry(const LdapEntry& entry);

 private:
  ldap& client_;
  dns_resolver* dns_;
};
