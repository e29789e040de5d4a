#pragma once
// Matching a key name against the names a handler takes (without regard
// to case, as every key table of the GUI compares them).

#include <initializer_list>

#include "core/str.h"

inline bool key_is_one_of(const str& key, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (key.equals(str(name))) return true;
  return false;
}
