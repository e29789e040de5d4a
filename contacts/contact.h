#pragma once
// ContactDetail: one typed piece of a contact (a name part, a number...)
// with where it came from. Contact: an id, a type and details filed under
// keys that the contact issues in rising order.

#include <cstdint>

#include "contacts/contact_enums.h"
#include "contacts/contact_id.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class ContactManagerRegistry;

class ContactDetail {
 public:
  ContactDetail(int origin, int category, int sub_category);
  ContactDetail(int origin, const str& label);
  ContactDetail(int origin, int key);
  ContactDetail() : ContactDetail(ContactManagers::Unknown, DetailCategory::End(), 0) {}

  unsigned GetKey() const { return key; }
  void SetKey(unsigned k) { key = k; }
  DetailCategory::Value GetCategory() const { return category; }
  void SetCategory(int c) { category = static_cast<DetailCategory::Value>(c); }
  int GetSubCategory() const { return subCategory; }
  void SetSubCategory(int s) { subCategory = s; }
  // The label, or the category's name when it has none.
  str GetLabel() const;
  void SetLabel(const str& l) { label = l; }
  str GetValue() const { return value; }
  void SetValue(const str& v) { value = v; }
  int GetOrigin() const { return origin; }
  void SetOrigin(int o) { origin = o; }
  SourceIndicator::Value GetSource() const { return source; }
  void SetSource(int s) { source = static_cast<SourceIndicator::Value>(s); }
  int GetExtra() const { return extra; }
  void SetExtra(int e) { extra = e; }
  bool IsValid() const { return DetailCategory::IsValid(category); }

  // All fields but the key.
  bool SameAs(const ContactDetail& o) const;

 private:
  unsigned key = 0;
  DetailCategory::Value category;
  int subCategory;
  str label;
  str value;
  int origin;
  SourceIndicator::Value source = SourceIndicator::Unknown;
  int extra = 0;
};

class Contact : public ContactId {
 public:
  explicit Contact(const ManagerId& manager = ManagerId());

  const ContactId& id() const { return *this; }
  ContactType::Value GetType() const { return type; }
  void SetType(int t) { type = static_cast<ContactType::Value>(t); }

  // Files the detail, or matches an equal one (whose value then takes the
  // argument's); the key used is written into the argument.
  void AddDetail(ContactDetail& d);
  ContactDetail NewDetail();
  void SetDetail(ContactDetail& d);
  void SetPreferredDetail(ContactDetail& d);
  ContactDetail GetPreferredDetail() const;
  // The filed detail equal in all fields but the key; null when none.
  ContactDetail* FindEqualDetail(const ContactDetail& d);
  void RemoveDetail(const ContactDetail& d);
  void RemoveDetails(int category);
  void RemoveDetails(int category, int sub_category);
  void RemoveDetailsBySource(int source);
  void RemoveDetailsByOrigin(int origin);
  void ClearDetails() { details.clear(); }
  void MergeDetails(const Contact& other);

  list<ContactDetail> GetDetails(int category) const;
  list<ContactDetail> GetDetails(int category, int sub_category) const;
  list<ContactDetail> GetDetails(int category, int sub_category, int origin) const;
  list<ContactDetail> GetDetailsBySource(int source) const;
  list<ContactDetail> FindDetailByLabel(const str& label) const;
  list<ContactDetail> FindDetailByLabel(const str& label, int category) const;
  list<ContactDetail> FindDetailByValue(const str& value) const;
  list<ContactDetail> FindDetailByValue(const str& value, int category) const;
  list<ContactDetail> GetDialableNumbers() const;
  bool HasAssertedDetail() const;
  int DetailCount() const { return details.count(); }
  // Hands each filed detail, in key order and uncopied, to pred until it
  // returns true; says whether it did.
  template <typename Pred>
  bool AnyDetail(Pred pred) const {
    for (auto it = details.begin(); it.valid(); ++it)
      if (pred(it->value)) return true;
    return false;
  }

  // Detail choice by the registry's source priorities (see
  // contact_select.h).
  int SelectDetail(const ContactManagerRegistry& ranking, int category, int sub_category, ContactDetail& out) const;
  int SelectPlainNumber(const ContactManagerRegistry& ranking, ContactDetail& out, bool sip_first) const;

 private:
  template <typename Pred>
  list<ContactDetail> Collect(Pred pred) const;
  template <typename Pred>
  void RemoveWhere(Pred pred);

  ContactType::Value type = ContactType::Person;
  unsigned preferredKey = 0;
  unsigned lastKey = 0;
  smap<unsigned, ContactDetail> details;
};

using ListContact = list<Contact>;

// True when the text is a SIP address with a user part and a host.
bool contact_is_dialable(const str& value);
