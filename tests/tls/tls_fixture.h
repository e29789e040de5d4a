#pragma once
// A settings store at its defaults for the TLS code, an empty PHONE_ROOT,
// and two sessions that talk to each other in memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "tls/tls_session.h"

// Runs a shell command in a folder, quietly; its exit status.
inline int run_in(const std::string& dir, const std::string& command) {
  return system(("cd " + dir + " && " + command + " >/dev/null 2>&1").c_str());
}

// The whole file, read past the platform layer (test fixtures live
// outside PHONE_ROOT).
inline str read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  return str(s.data(), int(s.size()));
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    root = ::testing::TempDir() + "tls_root_" + std::to_string(getpid());
    ASSERT_EQ(system(("rm -rf " + root + " && mkdir -p " + root + "/qeltconfig").c_str()), 0);
    setenv("PHONE_ROOT", root.c_str(), 1);
    platform::reload_root();
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    links.store = store.get();
    tls::server_authentication = 0;
    tls::unknown_certificates.clear();
    tls_session_cache.clear();
  }
  void TearDown() override {
    system(("rm -rf " + root).c_str());
    tls_session_cache.clear();
    log_set_stderr(true);
  }

  static bool logged(const char* text) {
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(text, true)) return true;
    return false;
  }

  // Moves the output of each session into the other until neither has
  // anything to say; at most `rounds` exchanges.
  static void exchange(tls_session& a, tls_session& b, int rounds = 10) {
    for (int i = 0; i < rounds && (!a.output.empty() || !b.output.empty()); ++i) {
      str to_b = a.output;
      a.output.clear();
      b.receive(to_b);
      str to_a = b.output;
      b.output.clear();
      a.receive(to_a);
    }
  }

  static str take(str& s) {
    str out = s;
    s.clear();
    return out;
  }

  std::string root;
  std::unique_ptr<settings> store;
  // What the sessions are handed.
  tls::engine_links links;
};
