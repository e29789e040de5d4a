#pragma once
// ContactManager: the interface of every contact store, named by its
// ManagerId. ContactManagerInvalid answers for ids that name no store.

#include <cstdint>
#include <functional>

#include "contacts/contact.h"
#include "core/list.h"
#include "core/str.h"

// Completion of a directory search: the contacts found and the value the
// search wrote into its `started` argument. What it reaches must outlive
// the store's search.
using ContactSearchCallback = std::function<void(ListContact& results, unsigned started)>;

// A point in time (seconds, microseconds) on the program clock.
struct ContactTime {
  int32_t sec = 0;
  int32_t usec = 0;
};
ContactTime contact_time_now();
// Whole seconds from `then` to now, rounded half up (64-bit arithmetic).
int64_t contact_age_seconds(const ContactTime& then);

class ContactManager {
 public:
  ContactManager() = default;

  virtual int Unsupported() = 0;
  virtual int GetContact(ContactId id, Contact& out) = 0;
  // The contact where the manager keeps it, valid until the manager next
  // changes; null where it keeps none of its own.
  virtual const Contact* PeekContact(const ContactId&) { return nullptr; }
  virtual int CheckContact(ContactId id) = 0;
  virtual int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) = 0;
  virtual int AddContact(Contact& contact) = 0;
  virtual int UpdateContact(Contact& contact) = 0;
  virtual int AddDetail(ContactId& id, const ContactDetail& detail) = 0;
  virtual int UpdateDetail(ContactId& id, const ContactDetail& detail) = 0;
  virtual int DeleteContact(const ContactId& id) = 0;
  virtual int GetContactCount() = 0;
  virtual void Clear(bool force) = 0;

  bool IsValid() const { return id_.IsValid(); }
  const ManagerId& GetManagerId() const { return id_; }
  ContactTime GetLastUseTime() const { return last_use_; }
  // Canonical texts of the contact's dialable numbers, repeats kept.
  static list<str> GetNumberKeys(const Contact& contact);

 protected:
  ~ContactManager() = default;
  // An id handed in names a contact of this store only when its manager
  // part is this store's own.
  bool Owns(const ContactId& id) const { return id.GetManagerId() == id_; }

  ManagerId id_;
  ContactTime last_use_;
};

class ContactManagerInvalid : public ContactManager {
 public:
  int Unsupported() override { return ContactAccessResult::ErrorNotSupportedByManager; }
  int GetContact(ContactId, Contact&) override { return Unsupported(); }
  int CheckContact(ContactId) override { return Unsupported(); }
  int Search(int, const str&, ContactSearchCallback, unsigned&) override { return Unsupported(); }
  int AddContact(Contact&) override { return Unsupported(); }
  int UpdateContact(Contact&) override { return Unsupported(); }
  int AddDetail(ContactId&, const ContactDetail&) override { return Unsupported(); }
  int UpdateDetail(ContactId&, const ContactDetail&) override { return Unsupported(); }
  int DeleteContact(const ContactId&) override { return Unsupported(); }
  int GetContactCount() override { return 0; }
  void Clear(bool) override {}
};

// user "@" host [":" port] [";opaque=app:voicemail"] of a contact address.
str contact_canonical_uri(const str& address);
