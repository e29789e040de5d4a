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
    char tmpl[] = "/tmp/gui-root-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    std::string cmd = "mkdir -p " + root_ + "/qeltconfig";
    ASSERT_EQ(system(cmd.c_str()), 0);
    gui_test::SetUp();
  }
  void TearDown() override {
    gui_test::TearDown();
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    std::string cmd = "rm -rf " + root_;
    (void)!system(cmd.c_str());
  }
  std::string root_;
};
