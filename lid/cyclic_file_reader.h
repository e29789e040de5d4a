#pragma once
// The bytes of a file one at a time, from the start again after the end,
// so that a short recording plays in an endless loop (music on hold). The
// file is not interpreted: a header at its start is handed out like the
// rest.

#include <cstdint>

#include "core/str.h"

class cyclic_file_reader {
 public:
  // Stores the path and loads the file.
  explicit cyclic_file_reader(const str& path);

  // Reads the whole file again (empty when it cannot be read) and starts
  // at its first byte; the length read.
  int load();
  // The next byte; 0 while the file is empty or missing.
  uint8_t next_byte();

 private:
  str path;
  str data;
  int32_t position = 0;
  int32_t length = 0;
};
