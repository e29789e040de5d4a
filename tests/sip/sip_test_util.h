/*
 * Keeps log lines off stderr while a test runs and lets it search them; SetUp clears them, so a
 * line from an earlier test cannot satisfy a check.
 */
#pragma once
// Quiet logging with the lines kept for inspection.

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/str.h"

class SipLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(9);
    log_clear();
  }
  void TearDown() override { log_set_stderr(true); }
  static bool logged(const char* text) {
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(str(text), true)) return true;
    return false;
  }
};

inline std::string S(const str& s) { return std::string(s.view()); }
