#pragma once
// What the stores that keep contacts by local id share: the contacts map
// and the operations that only look it up or add to it.

#include "contacts/contact_manager.h"
#include "core/smap.h"

class ContactStore : public ContactManager {
 public:
  int Unsupported() override { return ContactAccessResult::ErrorNotSupportedByManager; }
  int GetContact(ContactId id, Contact& out) override;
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
