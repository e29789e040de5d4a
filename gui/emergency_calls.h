#pragma once
// The emergency numbers.

#include "core/str.h"

class EmergencyCalls {
 public:
  void set_numbers(const str& space_separated);
  // True when the phone knows its emergency location (PIDF-LO).
  bool has_location() const;
};
