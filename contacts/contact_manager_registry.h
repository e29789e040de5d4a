#pragma once
// The contact managers and their order.

#include "core/str.h"

class ContactManagerRegistry {
 public:
  void SetPriorities(const str& order, bool pbx_first);
  // Drops cached lookups that are too old.
  void Garbage();
};
