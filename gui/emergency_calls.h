#pragma once
// The emergency numbers.

#include "core/str.h"

class EmergencyCalls {
 public:
  void set_numbers(const str& space_separated);
  // True when the phone knows its emergency location (PIDF-LO).
  bool has_location() const;
  // The location document (PIDF-LO) with its presence entity set to
  // `entity`, serialised without indentation; empty without a location.
  str location_document(const str& entity) const;
};
