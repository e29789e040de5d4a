#pragma once
// Test helper: runs a shell command and gives its exit status and output.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/str.h"

struct run_result {
  int status;
  std::string output;
};

inline run_result run_command(const std::string& command) {
  run_result r{-1, ""};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  r.status = pclose(p);
  return r;
}

inline std::string write_temp_file(const std::string& name, const str& bytes) {
  std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data() ? bytes.data() : "", bytes.length());
  return path;
}
