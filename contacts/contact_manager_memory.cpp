#include "contacts/contact_manager_memory.h"

#include "core/log.h"

namespace {
using R = ContactAccessResult;

// A phone-number detail's value, whether it is dialable, and its number key.
struct number_key {
  str value;
  bool dialable = false;
  str key;
};

const number_key* find_value(const list<number_key>* numbers, const str& value) {
  if (numbers != nullptr)
    for (const number_key& k : *numbers)
      if (k.value.equals(value, true)) return &k;
  return nullptr;
}

// The phone numbers of a contact in detail order. A value found in `known`
// or `also_known` (byte for byte) takes its result from there: both tests
// depend on the value alone. Their parses log a malformed value from SIP
// log level 4 on, and there every value is parsed again, so the log keeps
// each line.
list<number_key> phone_numbers(const Contact& contact, const list<number_key>* known,
                               const list<number_key>* also_known = nullptr) {
  const bool reuse = log_get_level(0) < 4;
  list<number_key> out;
  contact.AnyDetail([&](const ContactDetail& d) {
    if (d.GetCategory() != DetailCategory::PhoneNumber) return false;
    number_key n;
    n.value = d.GetValue();
    const number_key* same = nullptr;
    if (reuse) {
      same = find_value(known, n.value);
      if (same == nullptr) same = find_value(also_known, n.value);
    }
    if (same != nullptr) {
      n.dialable = same->dialable;
      n.key = same->key;
    } else {
      n.dialable = contact_is_dialable(n.value);
      if (n.dialable) n.key = contact_canonical_uri(n.value);
    }
    out.push_back(n);
    return false;
  });
  return out;
}

// The numbers the last detail changes found, in any store, newest first:
// the next change or deletion is mostly about the same numbers (each call
// adds its caller's to new contacts). The values are copies of their own,
// so that the memo keeps no message buffer alive.
constexpr int kRecentNumbers = 8;

list<number_key>& recent_numbers() {
  static list<number_key> recent;
  return recent;
}

void remember_numbers(const list<number_key>& numbers) {
  list<number_key>& recent = recent_numbers();
  for (const number_key& n : numbers) {
    if (find_value(&recent, n.value) != nullptr) continue;
    number_key copy;
    copy.value = str(n.value.data(), n.value.length());
    copy.dialable = n.dialable;
    copy.key = str(n.key.data(), n.key.length());
    recent.push_front(copy);
  }
  while (recent.count() > kRecentNumbers) recent.pop_back();
}

// ContactManager::GetNumberKeys from the numbers phone_numbers found.
list<str> number_keys(const list<number_key>& numbers) {
  list<str> keys;
  for (const number_key& n : numbers)
    if (n.dialable) keys.push_back(n.key);
  return keys;
}
// Whether a change can alter the contact's phone numbers: the detail is one,
// or is set over one filed under its key.
bool touches_numbers(const Contact& contact, const ContactDetail& d, bool set) {
  if (d.GetCategory() == DetailCategory::PhoneNumber) return true;
  return set && contact.AnyDetail([&](const ContactDetail& e) {
    return e.GetKey() == d.GetKey() && e.GetCategory() == DetailCategory::PhoneNumber;
  });
}
}  // namespace

// --- shared by both stores ------------------------------------------------------

ContactNumberStore::~ContactNumberStore() {
  numbers.clear();
  contacts.clear();
}

int ContactNumberStore::ChangeDetail(ContactId& id, const ContactDetail& detail, bool set) {
  Contact* stored = Stored(id);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ContactDetail d = detail;
  // A name or another detail that is no number leaves the index as it is
  // (from SIP log level 4 on the numbers are parsed and logged anew, below).
  if (log_get_level(0) < 4 && !touches_numbers(*stored, d, set)) {
    if (set) stored->SetDetail(d);
    else stored->AddDetail(d);
    return R::AllGood;
  }
  // The details the change leaves as they were keep their number keys.
  const list<number_key> before = phone_numbers(*stored, &recent_numbers());
  if (set) stored->SetDetail(d);
  else stored->AddDetail(d);
  const list<number_key> after = phone_numbers(*stored, &before, &recent_numbers());
  ReindexNumbers(id, number_keys(before), number_keys(after));
  remember_numbers(after);
  return R::AllGood;
}

int ContactNumberStore::DeleteContact(const ContactId& id) {
  Contact* stored = Stored(id);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ContactId copy = id;
  ReindexNumbers(copy, number_keys(phone_numbers(*stored, &recent_numbers())), list<str>());
  contacts.erase(id.GetLocalId());
  return R::AllGood;
}

void ContactNumberStore::RemoveKeys(long local, const list<str>& old_keys, const list<str>& new_keys) {
  for (const str& o : old_keys) {
    if (new_keys.contains(o)) continue;
    const long* entry = numbers.find(o);
    if (entry != nullptr && *entry == local) numbers.erase(o);
  }
}

// --- ContactManagerMemory -------------------------------------------------------

ContactManagerMemory::ContactManagerMemory(int instance) : ContactNumberStore(ContactManagers::Memory, instance) {}

ContactManagerMemory::~ContactManagerMemory() = default;

int ContactManagerMemory::UpdateContact(Contact& contact) {
  ContactId id = contact.id();
  Contact* stored = Stored(id);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ReindexNumbers(id, GetNumberKeys(*stored), GetNumberKeys(contact));
  stored->ClearDetails();
  stored->MergeDetails(contact);
  return R::AllGood;
}

int ContactManagerMemory::AddDetailById(const ContactId& id, const ContactDetail& detail) {
  ContactId copy = id;
  return ChangeDetail(copy, detail, false);
}

int ContactManagerMemory::AddDetail(ContactId& id, const ContactDetail& detail) { return AddDetailById(id, detail); }

int ContactManagerMemory::UpdateDetail(ContactId& id, const ContactDetail& detail) {
  ContactId copy = id;
  return ChangeDetail(copy, detail, true);
}

void ContactManagerMemory::ReindexNumbers(ContactId& id, const list<str>& old_keys, const list<str>& new_keys) {
  const long local = id.GetLocalId();
  if (!contacts.contains(local)) return;
  RemoveKeys(local, old_keys, new_keys);
  for (const str& n : new_keys) {
    if (old_keys.contains(n)) continue;
    // The contact that brought the number first keeps it.
    long* entry = numbers.find(n);
    if (entry == nullptr) numbers.insert(n, local);
    else if (!contacts.contains(*entry)) *entry = local;
  }
}

int ContactManagerMemory::FindByNumber(const str& number, ContactId& out) {
  if (number.empty()) return R::ErrorInvalidArgument;
  // A number the last changes indexed keeps its key (as in phone_numbers).
  const number_key* known = log_get_level(0) < 4 ? find_value(&recent_numbers(), number) : nullptr;
  const long* entry = numbers.find(known != nullptr && known->dialable ? known->key : contact_canonical_uri(number));
  if (entry == nullptr) return R::ErrorContactNotFound;
  const Contact* c = contacts.find(*entry);
  if (c == nullptr) {
    if (log_get_level(0) >= 0) log_printf(0, LOG_MOD_PHN, "contact-maps are out of sync\n");
    return R::ErrorContactNotFound;
  }
  out = c->id();
  return R::AllGood;
}

void ContactManagerMemory::Clear(bool) {
  for (auto it = contacts.begin(); it.valid();) {
    if (it->value.useCount != 0) {
      ++it;
      continue;
    }
    ContactId copy = it->value.id();
    DeleteContact(copy);  // through the interface
    it = contacts.begin();
  }
}

void ContactManagerMemory::AddReference(const ContactId& id) {
  if (Contact* c = Stored(id)) ++c->useCount;
}

void ContactManagerMemory::ReleaseReference(const ContactId& id) {
  Contact* c = Stored(id);
  if (c != nullptr && c->useCount > 0) --c->useCount;
}

// --- ContactManagerVcard --------------------------------------------------------

ContactManagerVcard::ContactManagerVcard(int instance) : ContactNumberStore(ContactManagers::Vcard, instance) {}

ContactManagerVcard::~ContactManagerVcard() = default;

int ContactManagerVcard::UpdateContact(Contact& contact) {
  ContactId working = contact.id();
  Contact* stored = Stored(working);
  if (stored == nullptr) return R::ErrorContactNotFound;
  ReindexNumbers(working, GetNumberKeys(*stored), GetNumberKeys(contact));
  stored = contacts.find(working.GetLocalId());
  if (stored == nullptr) return R::ErrorContactNotFound;
  stored->ClearDetails();
  stored->MergeDetails(contact);
  contact = *stored;
  return R::AllGood;
}

int ContactManagerVcard::AddDetail(ContactId& id, const ContactDetail& detail) { return ChangeDetail(id, detail, false); }

int ContactManagerVcard::UpdateDetail(ContactId& id, const ContactDetail& detail) {
  return ChangeDetail(id, detail, true);
}

void ContactManagerVcard::ReindexNumbers(ContactId& id, const list<str>& old_keys, const list<str>& new_keys) {
  long changing = id.GetLocalId();
  if (!contacts.contains(changing)) return;
  RemoveKeys(changing, old_keys, new_keys);
  for (const str& n : new_keys) {
    if (old_keys.contains(n)) continue;
    long* entry = numbers.find(n);
    if (entry == nullptr) {
      numbers.insert(n, changing);
      continue;
    }
    if (*entry == changing) continue;
    Contact* owner = contacts.find(*entry);
    if (owner == nullptr) {
      *entry = changing;
      continue;
    }
    // The number is another contact's: this one merges into it.
    const long owner_id = *entry;
    id = owner->id();
    for (auto it = numbers.begin(); it.valid(); ++it)
      if (it->value == changing) it->value = owner_id;
    owner->MergeDetails(*contacts.find(changing));
    contacts.erase(changing);
    changing = owner_id;
  }
}
