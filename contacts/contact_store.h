#pragma once
// What the stores that keep contacts by local id share: the contacts map
// and the operations that only look it up or add to it.

#include "contacts/contact_manager.h"
#include "core/smap.h"

class ContactStore : public ContactManager {
 public:
  int Unsupported() override { return ContactAccessResult::ErrorNotSupportedByManager; }
  int GetContact(ContactId id, Contact& out) override;
  const Contact* PeekContact(const ContactId& id) override { return Stored(id); }
  int CheckContact(ContactId id) override;
  // A new empty contact of this store, copied into the argument.
  int AddContact(Contact& contact) override;
  int GetContactCount() override { return contacts.count(); }
  ListContact GetAllContacts() const;

 protected:
  ContactStore(int type, int instance);
  ~ContactStore() = default;
  ContactStore(const ContactStore&) = default;
  // The stored contact an id names (its manager must be this store).
  Contact* Stored(const ContactId& id);

  smap<long, Contact> contacts;
};

// The cache of a directory's last search: contacts are replaced whole, not
// deleted one by one, and go once the search is over 300 seconds old.
class DirectoryStore : public ContactStore {
 public:
  int UpdateContact(Contact& contact) override;
  int AddDetail(ContactId& id, const ContactDetail& detail) override;
  int UpdateDetail(ContactId& id, const ContactDetail& detail) override;
  int DeleteContact(const ContactId&) override { return Unsupported(); }
  void Clear(bool force) override;

 protected:
  DirectoryStore(int type, int instance) : ContactStore(type, instance) {}
  ~DirectoryStore() = default;
  DirectoryStore(const DirectoryStore&) = default;
  // Hands all cached contacts to the waiting search, once.
  void Complete();

  ContactSearchCallback callback = nullptr;
};
