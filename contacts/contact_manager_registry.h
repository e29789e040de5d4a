#pragma once
// The one door to contacts: every contact manager of the running phone,
// one per ManagerId, made on first use; the shared invalid manager for ids
// without one; the contact operations routed by a contact's ManagerId; the
// ranking of detail sources; and the clean-up of idle directory caches.

#include "contacts/contact_manager.h"
#include "contacts/contact_manager_ldap.h"
#include "contacts/contact_manager_memory.h"
#include "contacts/contact_manager_ocip.h"
#include "core/smap.h"
#include "core/str.h"

#include <memory>

class dns_resolver;
class ocip_client;
class settings;

class ContactManagerRegistry {
 public:
  // The program's registry: its LDAP directory client reads the store, its
  // directory managers resolve server names through dns and search the
  // OCI-P directory through ocip_directory; all three outlive the registry.
  ContactManagerRegistry(settings& store, dns_resolver& dns, ocip_client& ocip_directory)
      : store_(store), dns_(&dns), ocip_(&ocip_directory) {}
  // A registry of its own (a test's): directory servers only by address,
  // no OCI-P directory.
  explicit ContactManagerRegistry(settings& store) : store_(store) {}
  ~ContactManagerRegistry();
  ContactManagerRegistry(const ContactManagerRegistry&) = delete;
  ContactManagerRegistry& operator=(const ContactManagerRegistry&) = delete;

  // Ranks the named manager types (blank-separated) 9, 8, ... in order;
  // with pbx_first a named Sip is put 10 above its place.
  void SetPriorities(const str& order, bool pbx_first);
  unsigned GetPriority(int type) const;
  // An identity the network asserted takes the place of the detail chosen
  // by priority (setting prioritise_asserted).
  bool PrioritiseAsserted() const;

  // Never fails: ids without a manager get the shared invalid one.
  ContactManager& GetManager(const ManagerId& id);

  ContactManagerLdap& CreateLdapManager(unsigned instance);
  ContactManagerOcip& CreateOcipManager(unsigned instance);
  // Clears the Memory stores of instances first..last (valid ones, from 1)
  // in order, making the missing ones as GetManager does.
  void ClearMemoryStores(unsigned first, unsigned last, bool force);

  // Drops directory caches that are no longer in use.
  void Garbage();
  // The OCI-P directory client the registry searches through; null without one.
  ocip_client* OcipDirectory() const { return ocip_; }
  // Closes the LDAP directory connection (the next search connects and
  // binds again).
  void CloseLdapConnection();
  // The LDAP directory client, made on first use.
  LdapTpl& LdapClient();

  // Each answers a ContactAccessResult; ids whose manager is invalid or
  // has no store answer ErrorContactNotFound.
  int GetContact(const ContactId& id, Contact& out);
  // The stored contact without a copy, or null (see ContactManager).
  const Contact* PeekContact(const ContactId& id);
  // Makes sure the contact exists; a new one rewrites the caller's id.
  int CreateContact(ContactId& id);
  int UpdateContact(Contact& contact);
  int AddDetail(ContactId& id, const ContactDetail& detail);
  int UpdateDetail(ContactId& id, const ContactDetail& detail);
  int DeleteContact(const ContactId& id);

  // The call screens' form, where a contact is a local id of the Memory
  // store of identity 1: 0 on success.
  int CreateContact(unsigned contact_id);
  // Adds a phone-number detail (origin memory, unqualified) with the value
  // and its source ("InputForCall", "OriginallyCalled").
  void AddDetail(unsigned contact_id, const str& value, const str& source);

 private:
  // The manager for a contact operation, or null.
  ContactManager* Route(const ManagerId& id);

  smap<unsigned, ContactManagerMemory> memory;
  smap<unsigned, ContactManagerVcard> vcard;
  smap<unsigned, ContactManagerLdap> ldap;
  smap<unsigned, ContactManagerOcip> ocip;
  settings& store_;
  unsigned priorities_[ContactManagers::kEnd] = {};
  std::unique_ptr<LdapTpl> ldap_client_;
  dns_resolver* dns_ = nullptr;
  ocip_client* ocip_ = nullptr;
};
