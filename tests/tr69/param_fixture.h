/*
 * Lets a test drive a param_parser and then check what it asked of its host, whose action
 * overrides store their arguments in public fields instead of acting on them. The host hands out
 * the fixture's settings through a pointer that SetUp fills before the test body runs. SetUp also
 * changes process-wide state, the platform root and the clock mode, which TearDown puts back.
 */
#pragma once
// A parameter map over a scratch PHONE_ROOT, with a settings store at its
// defaults and a recording host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tr69/param_parser.h"

// Exact text, for comparisons that mind letter case.
inline std::string S(const str& s) { return std::string(s.view()); }

struct recording_host : param_host {
  settings* set = nullptr;
  std::vector<int> reregistered;
  std::vector<std::string> changes;  // "path active|passive"
  std::vector<std::string> fetched;
  std::string update_url;
  // Stays -1 until an inform is scheduled; a later call overwrites the earlier interval.
  int inform_seconds = -1;

  settings* store() override { return set; }
  str line_status(int index) override { return index == 0 ? str("Up") : str("Error"); }
  // Both arguments show in the answer, so a swap is visible: identity 1, n 2 gives "call 1/2".
  str line_call_state(int identity, int n) override { return str::format("call %d/%d", identity, n); }
  void start_software_update(const str& url) override { update_url = url.c_str(); }
  void fetch_settings(const WebUri& url) override { fetched.push_back(url.ToString().c_str()); }
  // Shares one list with fetch_settings, keeping the order of both kinds; the "map " prefix tells
  // them apart.
  void fetch_param_map(const WebUri& url) override { fetched.push_back(("map " + url.ToString()).c_str()); }
  void reregister_line(int index) override { reregistered.push_back(index); }
  void value_changed(const str& path, bool active) override {
    changes.push_back(std::string(path.c_str()) + (active ? " active" : " passive"));
  }
  void schedule_periodic_inform(int seconds) override { inform_seconds = seconds; }
  str current_datetime() override { return str("2026-01-02T03:04:05"); }
};

class ParamMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/tr69_test_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    std::system(("mkdir -p " + root_ + "/qeltconfig " + root_ + "/tmp").c_str());
    clock_set_manual(true);
    set.reset_to_defaults(str());
    host.set = &set;
  }
  void TearDown() override {
    // Timers stop before the real clock returns and the folder goes, so neither fires during the
    // cleanup.
    map.reregister_timer.stop();
    set.store_timer.stop();
    clock_set_manual(false);
    std::system(("rm -rf " + root_).c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    log_set_stderr(true);
  }
  // The map text: a header line, then the lines given.
  void use_map(const std::string& lines) { map.set_map(str(("header\n" + lines).c_str()), str(), false); }
  // A missing file reads as empty text.
  std::string file(const char* rel) const {
    std::ifstream in(root_ + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const char* rel, const std::string& text) const { std::ofstream(root_ + rel) << text; }
  std::string text() { return map.map().c_str(); }

  std::string root_;
  settings set;
  recording_host host;
  // Declared after host, which it is built from, and so destroyed before it.
  param_parser map{host};
};
