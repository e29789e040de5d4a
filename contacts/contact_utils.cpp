/*
 * Each helper calls PENDING with its own name; DumpContacts then returns an empty text for any
 * arguments.
 */
#include "contacts/contact_utils.h"

#include "core/pending.h"

str ContactUtils::DumpContacts(const str&, int) {
  PENDING("ContactUtils::DumpContacts");
  return str();
}

void ContactUtils::OpenContactList(int, const str&, const str&, bool, bool, int, const ListContact&, unsigned) {
  PENDING("ContactUtils::OpenContactList");
}
