#pragma once
// The keys that type into a number: one digit, "*", "#" or ".".

#include "core/str.h"

inline bool is_dial_key(const str& key) {
  if (key.length() != 1) return false;
  const char c = key[0];
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '.';
}
