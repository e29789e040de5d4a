/*
 * Passes a document through a temporary file to an external checker and turns its output and exit
 * status into one string, which the macro compares with the empty string.
 */
#pragma once
// Runs xmllint (libxml2-utils) over a document the serialiser wrote.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/str.h"

// Empty when xmllint accepts the document, else its complaint.
inline std::string xmllint_problems(const str& document) {
  // mkstemp replaces the X's in place, so this must be a writable array; afterwards it holds the
  // real file name.
  char path[] = "/tmp/xml_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "cannot create a temporary file";
  ssize_t written = write(fd, document.data(), static_cast<size_t>(document.length()));
  close(fd);
  if (written != document.length()) {
    unlink(path);
    return "cannot write the temporary file";
  }
  std::string command = std::string("xmllint --noout ") + path + " 2>&1";
  std::string output;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    unlink(path);
    return "cannot run xmllint";
  }
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  int status = pclose(p);
  unlink(path);
  // An empty result means acceptance, so a failure without output needs a message of its own.
  if (status != 0 && output.empty()) output = "xmllint failed (is libxml2-utils installed?)";
  return status == 0 ? std::string() : output;
}

#define EXPECT_WELL_FORMED(document) EXPECT_EQ(xmllint_problems(document), "") << (document).view()
