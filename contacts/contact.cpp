#include "contacts/contact.h"

#include "core/sip_uri.h"

ContactDetail::ContactDetail(int origin_, int category_, int sub_category)
    : category(static_cast<DetailCategory::Value>(category_)), subCategory(sub_category), origin(origin_) {}

ContactDetail::ContactDetail(int origin_, const str& label_)
    : category(DetailCategory::Unknown), subCategory(0), label(label_), origin(origin_) {}

ContactDetail::ContactDetail(int origin_, int key_)
    : key(static_cast<unsigned>(key_)), category(DetailCategory::Unknown), subCategory(0), origin(origin_) {}

str ContactDetail::GetLabel() const { return label.empty() ? DetailCategory::ToString(category) : label; }

bool ContactDetail::SameAs(const ContactDetail& o) const {
  return category == o.category && subCategory == o.subCategory && origin == o.origin && value == o.value &&
         source == o.source && GetLabel() == o.GetLabel() && extra == o.extra;
}

bool contact_is_dialable(const str& value) {
  SipNameAddr addr(value);
  return addr.GetUri().HasParts(kSipUser | kSipHost);
}

Contact::Contact(const ManagerId& manager) : ContactId(manager) {}

ContactDetail* Contact::FindEqualDetail(const ContactDetail& d) {
  for (auto it = details.begin(); it.valid(); ++it)
    if (it->value.SameAs(d)) return &it->value;
  return nullptr;
}

void Contact::AddDetail(ContactDetail& d) {
  if (ContactDetail* e = FindEqualDetail(d)) {
    d.SetKey(e->GetKey());
    e->SetValue(d.GetValue());
    return;
  }
  ++lastKey;
  unsigned candidate = lastKey == 0 ? 1 : lastKey;
  while (details.contains(candidate)) ++candidate;
  d.SetKey(candidate);
  details.insert(candidate, d);
}

ContactDetail Contact::NewDetail() {
  ContactDetail d(GetManagerId().GetType(), DetailCategory::End(), 0);
  AddDetail(d);
  return d;
}

void Contact::SetDetail(ContactDetail& d) {
  if (ContactDetail* filed = details.find(d.GetKey())) {
    *filed = d;
    return;
  }
  AddDetail(d);
}

void Contact::SetPreferredDetail(ContactDetail& d) {
  SetDetail(d);
  preferredKey = d.GetKey();
}

ContactDetail Contact::GetPreferredDetail() const {
  if (const ContactDetail* p = details.find(preferredKey)) return *p;
  for (auto it = details.begin(); it.valid(); ++it)
    if (it->value.GetCategory() == DetailCategory::PhoneNumber) return it->value;
  return ContactDetail(ContactManagers::Unknown, DetailCategory::End(), 0);
}

void Contact::RemoveDetail(const ContactDetail& d) { details.erase(d.GetKey()); }

void Contact::RemoveDetails(int category) {
  for (const ContactDetail& d : GetDetails(category)) details.erase(d.GetKey());
}

void Contact::RemoveDetails(int category, int sub_category) {
  for (const ContactDetail& d : GetDetails(category, sub_category)) details.erase(d.GetKey());
}

template <typename Pred>
void Contact::RemoveWhere(Pred pred) {
  for (auto it = details.begin(); it.valid();) it = pred(it->value) ? details.erase(it) : ++it;
}

void Contact::RemoveDetailsBySource(int source) {
  RemoveWhere([source](const ContactDetail& d) { return d.GetSource() == source; });
}

void Contact::RemoveDetailsByOrigin(int origin) {
  RemoveWhere([origin](const ContactDetail& d) { return d.GetOrigin() == origin; });
}

void Contact::MergeDetails(const Contact& other) {
  for (auto it = other.details.begin(); it.valid(); ++it) {
    ContactDetail e = it->value;
    if (ContactDetail* mine = FindEqualDetail(e)) mine->SetValue(e.GetValue());
    else AddDetail(e);
  }
}

template <typename Pred>
list<ContactDetail> Contact::Collect(Pred pred) const {
  list<ContactDetail> out;
  for (auto it = details.begin(); it.valid(); ++it)
    if (pred(it->value)) out.push_back(it->value);
  return out;
}

list<ContactDetail> Contact::GetDetails(int category) const {
  return Collect([=](const ContactDetail& d) { return d.GetCategory() == category; });
}

list<ContactDetail> Contact::GetDetails(int category, int sub) const {
  return Collect([=](const ContactDetail& d) { return d.GetCategory() == category && d.GetSubCategory() == sub; });
}

list<ContactDetail> Contact::GetDetails(int category, int sub, int origin) const {
  return Collect([=](const ContactDetail& d) {
    return d.GetCategory() == category && d.GetSubCategory() == sub && d.GetOrigin() == origin;
  });
}

list<ContactDetail> Contact::GetDetailsBySource(int source) const {
  return Collect([=](const ContactDetail& d) { return d.GetSource() == source; });
}

list<ContactDetail> Contact::FindDetailByLabel(const str& label) const {
  return Collect([&](const ContactDetail& d) { return d.GetLabel() == label; });
}

list<ContactDetail> Contact::FindDetailByLabel(const str& label, int category) const {
  return Collect([&](const ContactDetail& d) { return d.GetCategory() == category && d.GetLabel() == label; });
}

list<ContactDetail> Contact::FindDetailByValue(const str& value) const {
  return Collect([&](const ContactDetail& d) { return d.GetValue() == value; });
}

list<ContactDetail> Contact::FindDetailByValue(const str& value, int category) const {
  return Collect([&](const ContactDetail& d) { return d.GetCategory() == category && d.GetValue() == value; });
}

list<ContactDetail> Contact::GetDialableNumbers() const {
  return Collect([](const ContactDetail& d) {
    return d.GetCategory() == DetailCategory::PhoneNumber && contact_is_dialable(d.GetValue());
  });
}

bool Contact::HasAssertedDetail() const {
  return AnyDetail([](const ContactDetail& d) {
    return d.GetSource() == SourceIndicator::AssertedTel || d.GetSource() == SourceIndicator::AssertedSip;
  });
}
