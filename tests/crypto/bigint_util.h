#pragma once
// Test helpers: big numbers from and to signed hexadecimal text.

#include <string>

#include "crypto/bigint.h"

struct big : bigint {
  big() { bigint_init(this); }
  explicit big(const char* hex) {
    bigint_init(this);
    bigint_from_text(this, hex, 16);
  }
  explicit big(const std::string& hex) : big(hex.c_str()) {}
};

inline std::string hex_of(const bigint* a) {
  int n = bigint_text_size(a, 16);
  std::string s(size_t(n), '\0');
  bigint_to_text(a, s.data(), 16);
  s.resize(s.size() - 1);
  return s.empty() ? "0" : s;
}
