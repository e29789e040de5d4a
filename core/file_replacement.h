#pragma once
// Replacing a file with one written in pieces (core/files.cpp).

#include <cstdint>
#include <string>

#include "core/str.h"

// A file written in pieces that replaces `path` only once it is whole:
// the bytes go to a temporary file in the same directory (missing
// directories are made first); commit() flushes it (outside /tmp) and
// renames it over the path. Without a commit (discard(), a failed write,
// or the object's end) the temporary file is removed and the old file
// stays as it was.
class file_replacement {
 public:
  explicit file_replacement(const str& path);
  ~file_replacement() { discard(); }
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // Opened, and every write so far worked.
  bool ok() const { return fd_ >= 0; }
  bool write(const char* bytes, int n);
  bool commit();
  void discard();
  int64_t written() const { return written_; }

 private:
  std::string real_, temp_;
  int fd_ = -1;
  int64_t written_ = 0;
};
