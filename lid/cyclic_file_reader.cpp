#include "lid/cyclic_file_reader.h"

#include "core/files.h"

cyclic_file_reader::cyclic_file_reader(const str& p) : path(p) { load(); }

int cyclic_file_reader::load() {
  position = 0;
  data = file_read(path);
  length = data.length();
  return length;
}

uint8_t cyclic_file_reader::next_byte() {
  if (position >= length) position = 0;
  if (length > 0) return static_cast<uint8_t>(data.data()[position++]);
  ++position;
  return 0;
}
