/*
 * Keeps contacts in a map by local id and serves lookups, changes and search results from it.
 * Operations on an id go through Stored, which gives null both for another manager's id and for an
 * unknown one, so callers cannot tell the two apart.
 */
#include "contacts/contact_store.h"

namespace {
using R = ContactAccessResult;
}  // namespace

ContactStore::ContactStore(int type, int instance) { id_ = ManagerId(type, instance); }

Contact* ContactStore::Stored(const ContactId& id) { return Owns(id) ? contacts.find(id.GetLocalId()) : nullptr; }

int ContactStore::GetContact(ContactId id, Contact& out) {
  Contact* c = Stored(id);
  if (c == nullptr) return R::ErrorContactNotFound;
  out = *c;
  return R::AllGood;
}

int ContactStore::CheckContact(ContactId id) {
  if (!id.IsValid()) return R::ErrorInvalidArgument;
  return Stored(id) != nullptr ? R::AllGood : R::ErrorContactNotFound;
}

int ContactStore::AddContact(Contact& contact) {
  // Whatever the caller's contact held is replaced by the new one before it is stored.
  contact = Contact(id_);
  contacts.insert(contact.GetLocalId(), contact);
  return R::AllGood;
}

ListContact ContactStore::GetAllContacts() const {
  ListContact out;
  for (auto it = contacts.begin(); it.valid(); ++it) out.push_back(it->value);
  return out;
}

int DirectoryStore::UpdateContact(Contact& contact) {
  Contact* stored = Stored(contact.id());
  if (stored == nullptr) return R::ErrorContactNotFound;
  *stored = contact;
  return R::AllGood;
}

int DirectoryStore::AddDetail(ContactId& id, const ContactDetail& detail) {
  Contact* stored = Stored(id);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ContactDetail d = detail;
  stored->AddDetail(d);
  return R::AllGood;
}

int DirectoryStore::UpdateDetail(ContactId& id, const ContactDetail& detail) {
  Contact* stored = Stored(id);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ContactDetail d = detail;
  stored->SetDetail(d);
  return R::AllGood;
}

void DirectoryStore::Clear(bool force) {
  // At exactly 300 seconds the cache still stays; 301 clears it, and force skips the age test.
  if (!force && contact_age_seconds(last_use_) <= 300) return;
  contacts.clear();
}

void DirectoryStore::Complete() {
  if (callback == nullptr) return;
  ContactSearchCallback cb = callback;
  // Cleared before the call, so a new callback set from inside cb is not wiped afterwards.
  callback = nullptr;
  ListContact results = GetAllContacts();
  cb(results, 1);
}
