#pragma once
// The contact managers and their order.

#include "core/str.h"

class ContactManagerRegistry {
 public:
  void SetPriorities(const str& order, bool pbx_first);
  // Drops cached lookups that are too old.
  void Garbage();
  // Creates the contact of that id in its manager: 0 on success.
  int CreateContact(unsigned contact_id);
  // Adds a phone-number detail (origin memory, unqualified) with the value
  // and its source ("InputForCall", "OriginallyCalled").
  void AddDetail(unsigned contact_id, const str& value, const str& source);
};
