/*
 * Points PHONE_ROOT at a new temporary directory before the GUI fixture starts, and afterwards
 * restores the variable, or unsets it if it was unset, and deletes the directory.
 */
#pragma once
// The GUI fixture under a fresh PHONE_ROOT of its own, for code that keeps
// files under /qeltconfig.

#include <cstdlib>
#include <string>

#include "gui_fixture.h"
#include "platform/platform.h"

class rooted_gui_test : public gui_test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("PHONE_ROOT");
    had_root_ = previous != nullptr;
    if (had_root_) previous_root_ = previous;
    char tmpl[] = "/tmp/gui-root-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    std::string cmd = "mkdir -p " + root_ + "/qeltconfig";
    ASSERT_EQ(system(cmd.c_str()), 0);
    // Comes last, so the GUI starts with the new root loaded and /qeltconfig present; TearDown
    // undoes this in reverse.
    gui_test::SetUp();
  }
  void TearDown() override {
    gui_test::TearDown();
    if (had_root_) setenv("PHONE_ROOT", previous_root_.c_str(), 1);
    else unsetenv("PHONE_ROOT");
    platform::reload_root();
    std::string cmd = "rm -rf " + root_;
    (void)!system(cmd.c_str());
  }
  std::string root_;
  std::string previous_root_;
  bool had_root_ = false;
};
