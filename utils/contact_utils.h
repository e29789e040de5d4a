#pragma once
// Helpers of the contact managers.

#include "core/str.h"

struct ContactUtils {
  // A debug text of the contacts of a manager for an identity (1 to 12).
  static str DumpContacts(const str& manager, int identity);
};
