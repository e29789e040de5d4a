#include "contacts/contact_manager_registry.h"

#include <utility>

#include "settings/settings.h"

namespace {
using R = ContactAccessResult;

ContactManagerInvalid& invalid_manager() {
  static ContactManagerInvalid* shared = new ContactManagerInvalid();
  return *shared;
}

// The manager of the instance, made on first use with the arguments after
// the instance number.
template <typename M, typename... A>
M& find_or_make(smap<unsigned, M>& map, unsigned instance, A&&... args) {
  if (M* m = map.find(instance)) return *m;
  return map
      .insert_node(new typename smap<unsigned, M>::element(instance, static_cast<int>(instance), std::forward<A>(args)...))
      ->value;
}

ContactId legacy_id(unsigned contact_id) {
  return ContactId(str(ManagerId(ContactManagers::Memory, 1).ToInt(), 0) + "." + str(contact_id, 0));
}
}  // namespace

ContactManagerRegistry::~ContactManagerRegistry() {
  ocip.clear();
  ldap.clear();
  ldap_client_.reset();
  vcard.clear();
  memory.clear();
}

void ContactManagerRegistry::SetPriorities(const str& order, bool pbx_first) {
  for (unsigned& p : priorities_) p = 0;
  unsigned counter = ContactManagers::kEnd;
  str rest = order;
  do {
    str name, after;
    rest.split_at(str(" "), name, after);
    rest = after;
    int type = ContactManagers::FromString(name);
    if (type == ContactManagers::End()) continue;
    priorities_[type] = (type == ContactManagers::Sip && pbx_first) ? counter + 10 : counter;
    // Repeated names can outnumber the places; the last ones share rank 1.
    if (counter > 1) --counter;
  } while (!rest.empty());
}

unsigned ContactManagerRegistry::GetPriority(int type) const {
  return type >= 0 && type < ContactManagers::kEnd ? priorities_[type] : 0;
}

bool ContactManagerRegistry::PrioritiseAsserted() const { return store_.get_bool(sid::prioritise_asserted, -1); }

ContactManager& ContactManagerRegistry::GetManager(const ManagerId& id) {
  ContactManagerInvalid& invalid = invalid_manager();
  if (!id.IsValid()) return invalid;
  const unsigned instance = static_cast<unsigned>(id.GetInstance());
  switch (id.GetType()) {
    case ContactManagers::Memory:
      return find_or_make(memory, instance);
    case ContactManagers::Vcard:
      return find_or_make(vcard, instance);
    case ContactManagers::Ldap:
      return CreateLdapManager(instance);
    case ContactManagers::Ocip:
      return CreateOcipManager(instance);
    default:
      return invalid;
  }
}

void ContactManagerRegistry::ClearMemoryStores(unsigned first, unsigned last, bool force) {
  // One walk through the ordered stores while they follow each other.
  unsigned next = first;
  for (auto it = memory.begin(); it.valid() && next <= last && it->key <= next; ++it) {
    if (it->key < next) continue;
    it->value.Clear(force);
    ++next;
  }
  for (; next <= last; ++next) find_or_make(memory, next).Clear(force);
}

ContactManagerLdap& ContactManagerRegistry::CreateLdapManager(unsigned instance) {
  return find_or_make(ldap, instance, LdapClient(), dns_);
}

LdapTpl& ContactManagerRegistry::LdapClient() {
  if (!ldap_client_) ldap_client_ = std::make_unique<LdapTpl>(store_);
  return *ldap_client_;
}

void ContactManagerRegistry::CloseLdapConnection() {
  if (ldap_client_) ldap_client_->close();
}

ContactManagerOcip& ContactManagerRegistry::CreateOcipManager(unsigned instance) {
  return find_or_make(ocip, instance, ocip_);
}

void ContactManagerRegistry::Garbage() {
  for (auto it = vcard.begin(); it.valid(); ++it) it->value.Clear(false);
  for (auto it = ldap.begin(); it.valid(); ++it) it->value.Clear(false);
  for (auto it = ocip.begin(); it.valid(); ++it) it->value.Clear(false);
}

ContactManager* ContactManagerRegistry::Route(const ManagerId& id) {
  ContactManager& m = GetManager(id);
  return m.IsValid() ? &m : nullptr;
}

int ContactManagerRegistry::GetContact(const ContactId& id, Contact& out) {
  ContactManager* m = Route(id.GetManagerId());
  return m != nullptr ? m->GetContact(id, out) : R::ErrorContactNotFound;
}

const Contact* ContactManagerRegistry::PeekContact(const ContactId& id) {
  ContactManager* m = Route(id.GetManagerId());
  return m != nullptr ? m->PeekContact(id) : nullptr;
}

int ContactManagerRegistry::CreateContact(ContactId& id) {
  ContactManager* m = Route(id.GetManagerId());
  if (m == nullptr) return R::ErrorContactNotFound;
  if (m->CheckContact(id) == R::AllGood) return R::AllGood;
  Contact fresh(id.GetManagerId());
  int result = m->AddContact(fresh);
  id = fresh.id();
  return result;
}

int ContactManagerRegistry::UpdateContact(Contact& contact) {
  ContactManager* m = Route(contact.GetManagerId());
  return m != nullptr ? m->UpdateContact(contact) : R::ErrorContactNotFound;
}

int ContactManagerRegistry::AddDetail(ContactId& id, const ContactDetail& detail) {
  ContactManager* m = Route(id.GetManagerId());
  return m != nullptr ? m->AddDetail(id, detail) : R::ErrorContactNotFound;
}

int ContactManagerRegistry::UpdateDetail(ContactId& id, const ContactDetail& detail) {
  ContactManager* m = Route(id.GetManagerId());
  return m != nullptr ? m->UpdateDetail(id, detail) : R::ErrorContactNotFound;
}

int ContactManagerRegistry::DeleteContact(const ContactId& id) {
  ContactManager* m = Route(id.GetManagerId());
  return m != nullptr ? m->DeleteContact(id) : R::ErrorContactNotFound;
}

int ContactManagerRegistry::CreateContact(unsigned contact_id) {
  ContactId id = legacy_id(contact_id);
  return CreateContact(id);
}

void ContactManagerRegistry::AddDetail(unsigned contact_id, const str& value, const str& source) {
  ContactId id = legacy_id(contact_id);
  ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  d.SetValue(value);
  d.SetSource(SourceIndicator::FromString(source));
  AddDetail(id, d);
}
