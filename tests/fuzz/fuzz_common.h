#pragma once
// What every fuzz target shares: quiet logging and the input as a str.

#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "core/str.h"
#include "settings/settings.h"

inline str fuzz_input(const uint8_t* data, size_t size) {
  return str(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

inline void fuzz_quiet() {
  log_set_stderr(false);
  log_set_level(0);
}

// A settings store for the code under test.
inline settings& fuzz_settings() {
  static settings set;
  return set;
}
