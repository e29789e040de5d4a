#pragma once
// A fresh settings store at its defaults, logging quietly.

#include <gtest/gtest.h>

#include <memory>

#include "core/log.h"
#include "settings/settings.h"

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    set = std::make_unique<settings>();
    set->reset_to_defaults(str());
  }
  void TearDown() override { log_set_stderr(true); }

  // True when some stored log line contains the text.
  static bool logged(const char* text) {
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(text, true)) return true;
    return false;
  }

  std::unique_ptr<settings> set;
};
