#include "utils/contact_utils.h"

#include "core/pending.h"

str ContactUtils::DumpContacts(const str&, int) {
  PENDING("ContactUtils::DumpContacts");
  return str();
}
