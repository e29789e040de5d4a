// The emergency location document, which the presence documents provide.

#include "core/pending.h"
#include "gui/emergency_calls.h"

str EmergencyCalls::location_document(const str&) const {
  PENDING("EmergencyCalls::location");
  return str();
}

bool EmergencyCalls::has_location() const {
  PENDING("EmergencyCalls::has_location");
  return false;
}
