/*
 * Picks one detail by a single pass that tracks two candidates, the best-ranked detail and the
 * asserted identity, and then decides between them. The choice from a list and the choice from a
 * contact's own details share that pass through a template, so the two rank alike. Candidates are
 * pointers into the list or contact being walked, and the winner is copied to out at the end. A
 * copied detail may still have its value blanked, so an answer of 0 does not mean that out is
 * untouched.
 */
#include "contacts/contact_select.h"

#include "contacts/contact_manager_registry.h"

namespace {

bool is_asserted(const ContactDetail& d) {
  return d.GetSource() == SourceIndicator::AssertedTel || d.GetSource() == SourceIndicator::AssertedSip;
}

// The last AssertedTel, else the first AssertedSip.
void note_asserted(const ContactDetail& d, const ContactDetail*& asserted) {
  // A Tel identity replaces whatever is held, while a Sip one only fills an empty slot: the
  // sources Sip A, Tel B, Sip C, Tel D end with D.
  if (d.GetSource() == SourceIndicator::AssertedTel) asserted = &d;
  else if (d.GetSource() == SourceIndicator::AssertedSip && asserted == nullptr) asserted = &d;
}

// With an asserted identity elsewhere in the contact, a detail that is not
// asserted (and not from a vCard) is shown empty.
int blank_unless_asserted(const Contact& contact, ContactDetail& out) {
  if (contact.HasAssertedDetail() && !is_asserted(out) && out.GetOrigin() != ContactManagers::Vcard) {
    // Only the copy in out loses its value; the contact is const here and keeps its own.
    out.SetValue(str());
    return 0;
  }
  return 1;
}

// The choice of select_preferred_detail over the details that `each` hands
// to its callback.
template <typename Each>
int select_preferred(const ContactManagerRegistry& ranking, const Contact& contact, Each each, ContactDetail& out) {
  const ContactDetail* best = nullptr;
  unsigned best_priority = 0;
  const ContactDetail* asserted = nullptr;
  each([&](const ContactDetail& e) {
    // The first detail is the fallback, because an origin of priority 0 never passes the
    // comparison below.
    if (best == nullptr) best = &e;
    note_asserted(e, asserted);
    unsigned p = ranking.GetPriority(e.GetOrigin());
    // Strictly greater keeps the earlier of two equals: priorities 5, 9, 9 choose the second
    // detail.
    if (p > best_priority) {
      best = &e;
      best_priority = p;
    }
    return false;
  });
  if (best == nullptr) return 0;
  const bool prioritise = ranking.PrioritiseAsserted();
  // With the setting off, an asserted identity still replaces a ranked choice that came from Sip,
  // but not one from a vCard.
  const bool take_asserted = asserted != nullptr && (prioritise || best->GetOrigin() == ContactManagers::Sip);
  out = take_asserted ? *asserted : *best;
  if (!prioritise) return 1;
  return blank_unless_asserted(contact, out);
}

}  // namespace

int select_preferred_detail(const ContactManagerRegistry& ranking, const Contact& contact,
                            const list<ContactDetail>& details, ContactDetail& out) {
  return select_preferred(
      ranking, contact,
      [&details](const auto& f) {
        for (const ContactDetail& e : details) (void)f(e);
      },
      out);
}

int select_asserted_detail(const list<ContactDetail>& details, ContactDetail& out) {
  const ContactDetail* asserted = nullptr;
  // Neither ranking nor prioritise_asserted matters here, and out stays unchanged when no Sip
  // detail is asserted.
  for (const ContactDetail& e : details)
    if (e.GetOrigin() == ContactManagers::Sip) note_asserted(e, asserted);
  if (asserted == nullptr) return 0;
  out = *asserted;
  return 1;
}

int select_sip_detail(const ContactManagerRegistry& ranking, const Contact& contact, const list<ContactDetail>& details,
                      ContactDetail& out) {
  const ContactDetail* asserted = nullptr;
  const ContactDetail* best = nullptr;
  for (const ContactDetail& e : details) {
    if (e.GetOrigin() != ContactManagers::Sip) continue;
    if (is_asserted(e)) note_asserted(e, asserted);
    else best = &e;
  }
  // An asserted identity alone is not enough: without an ordinary Sip detail the answer is 0 and
  // out is left alone.
  if (best == nullptr) return 0;
  out = *best;
  const bool prioritise = ranking.PrioritiseAsserted();
  if (asserted != nullptr) {
    if (!prioritise) return 1;
    out = *asserted;
  }
  // The blanking check looks at the whole contact, so an asserted identity outside this list can
  // still empty the value.
  if (!prioritise) return 1;
  return blank_unless_asserted(contact, out);
}

int Contact::SelectDetail(const ContactManagerRegistry& ranking, int category, int sub_category,
                          ContactDetail& out) const {
  return select_preferred(
      ranking, *this,
      [this, category, sub_category](const auto& f) {
        AnyDetail([&](const ContactDetail& d) {
          return d.GetCategory() == category && d.GetSubCategory() == sub_category && f(d);
        });
      },
      out);
}

int Contact::SelectPlainNumber(const ContactManagerRegistry& ranking, ContactDetail& out, bool sip_first) const {
  list<ContactDetail> plain;
  for (const ContactDetail& d : GetDetails(DetailCategory::PhoneNumber))
    if (!contact_is_dialable(d.GetValue())) plain.push_back(d);
  // A Sip choice that answers 0 may already have written out; plain then has an entry, so the
  // ranking below overwrites it.
  if (sip_first && select_sip_detail(ranking, *this, plain, out) != 0) return 1;
  return select_preferred_detail(ranking, *this, plain, out);
}
