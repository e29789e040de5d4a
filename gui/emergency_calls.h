#pragma once
// The emergency numbers.

#include "core/str.h"

class EmergencyCalls {
 public:
  void set_numbers(const str& space_separated);
};
