#pragma once
// Test helper: runs a shell command and gives its exit status and output.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// A path in the test's temp folder, removed when the test program ends.
inline std::string temp_path(const std::string& name) {
  struct created {
    std::vector<std::string> paths;
    ~created() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  };
  static created files;
  std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  if (std::find(files.paths.begin(), files.paths.end(), path) == files.paths.end()) files.paths.push_back(path);
  return path;
}

inline std::string write_temp_file(const std::string& name, const str& bytes) {
  std::string path = temp_path(name);
  std::ofstream(path, std::ios::binary).write(bytes.data() ? bytes.data() : "", bytes.length());
  return path;
}
