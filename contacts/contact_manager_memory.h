#pragma once
// The two in-memory stores of an identity. ContactManagerMemory keeps the
// contacts of calls and call-list entries with use counts and finds them
// by number; in ContactManagerVcard a number belongs to one contact only,
// and a contact that gains another's number is merged into that one.

#include "contacts/contact_store.h"
#include "core/smap.h"

// A store whose contacts' numbers are indexed; the two stores differ in
// how the index follows a change.
class ContactNumberStore : public ContactStore {
 public:
  int Search(int, const str&, ContactSearchCallback, unsigned&) override { return Unsupported(); }
  int DeleteContact(const ContactId& id) override;

 protected:
  ContactNumberStore(int type, int instance) : ContactStore(type, instance) {}
  ~ContactNumberStore();
  ContactNumberStore(const ContactNumberStore&) = default;
  // Adds (or with `set`, sets) a detail and brings the index in line.
  int ChangeDetail(ContactId& id, const ContactDetail& detail, bool set);
  // An index entry goes only when it names the contact whose number left.
  void RemoveKeys(long local, const list<str>& old_keys, const list<str>& new_keys);
  virtual void ReindexNumbers(ContactId& id, const list<str>& old_keys, const list<str>& new_keys) = 0;

  smap<str, long> numbers;
};

class ContactManagerMemory : public ContactNumberStore {
 public:
  explicit ContactManagerMemory(int instance);
  virtual ~ContactManagerMemory();
  ContactManagerMemory(const ContactManagerMemory&) = default;

  int UpdateContact(Contact& contact) override;
  int AddDetail(ContactId& id, const ContactDetail& detail) override;
  int UpdateDetail(ContactId& id, const ContactDetail& detail) override;
  void Clear(bool force) override;

  int FindByNumber(const str& number, ContactId& out);
  int AddDetailById(const ContactId& id, const ContactDetail& detail);
  void AddReference(const ContactId& id);
  void ReleaseReference(const ContactId& id);

 private:
  void ReindexNumbers(ContactId& id, const list<str>& old_keys, const list<str>& new_keys) override;
};

class ContactManagerVcard : public ContactNumberStore {
 public:
  explicit ContactManagerVcard(int instance);
  virtual ~ContactManagerVcard();
  ContactManagerVcard(const ContactManagerVcard&) = default;

  int UpdateContact(Contact& contact) override;
  int AddDetail(ContactId& id, const ContactDetail& detail) override;
  int UpdateDetail(ContactId& id, const ContactDetail& detail) override;
  void Clear(bool) override {}

 private:
  void ReindexNumbers(ContactId& id, const list<str>& old_keys, const list<str>& new_keys) override;
};
