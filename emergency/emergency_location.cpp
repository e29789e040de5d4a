// The emergency location document (PIDF-LO) as the emergency INVITEs carry
// it.

#include "emergency/emergency_calls.h"

bool EmergencyCalls::has_location() const { return location_.IsDefined() != 0; }

str EmergencyCalls::location_document(const str& entity) const {
  if (!location_.IsDefined()) return str();
  pidf::Presence copy(location_);
  copy.SetAttribute(str("entity"), entity);
  copy.SetIndent(-1);
  return copy.Serialize();
}
