#pragma once
// A fresh lid for each test: a temporary root, no sleeps, the exit hook,
// empty tunnel lists and link, and a fake phoneapp to connect to.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/files.h"
#include "lid/devices.h"
#include "lid/dhcp.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/mainloop.h"
#include "lid/media_engine.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/supervise.h"
#include "lid/tunnels.h"
#include "lid/watchdog.h"
#include "platform/platform.h"
#include "support/fake_phoneapp.h"

inline int g_last_exit_status = -1000;

class LidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lidtest.XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    lid_set_sleep_enabled(false);
    // lid picks ports with rand(): test processes running side by side
    // must not all pick the same ones.
    srandom(static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(time(nullptr)));
    g_last_exit_status = -1000;
    lid_set_exit_hook([](int status) { g_last_exit_status = status; });
    tunnels_clear_all();
    lpcp_link_reset();
    settings_table().clear();
    lid_clear_reboot_request();
    key_queue_reset();
    key_sequences_reset();
    lid_connected = 1;
    boot_delay_over = 0;
    phoneapp_pid = -9999;
    attempt_counter = 0;
    rtcp_enabled = 0;
    // The fake phoneapp is this process, not lid's child.
    lpcp_peer_check = 0;
    ASSERT_TRUE(fake.listen());
    lpcp_port = fake.port();
  }

  void TearDown() override {
    media_engine_stop();
    tunnels_clear_all();
    lpcp_link_reset();
    fake.stop();
    phoneapp_path = "/mnt/phoneapp";
    phoneapp_path_is_host = 0;
    if (clock_is_manual()) clock_set_manual(false);
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  // lid's DHCP client as lid_main owns it, handed to each loop pass.
  dhcp_client dhcp;

  // Connects lid's LPCP socket to the fake and lets the connect finish.
  void connect() {
    tcp_connection& s = lpcp_socket();
    s.connect("127.0.0.1", fake.port(), 0);
    s.set_send_limit(65534);
    ASSERT_TRUE(fake.wait_for([&] { return fake.connected(); }, 2000, [] {}));
    pump(20);
    fake.clear();
  }

  // Runs lid's loop and the fake for a while.
  void pump(int ms) {
    fake.wait_for([] { return false; }, ms, [this] { lid_loop_pass(dhcp, 2); });
  }

  bool wait_message(const std::string& prefix, int count = 1, int ms = 3000) {
    return fake.wait_for([&] { return fake.count(prefix) >= count; }, ms, [this] { lid_loop_pass(dhcp, 2); });
  }

  std::string path(const std::string& p) const { return root_ + p; }

  // The phoneapp lid starts: a shell script of these lines in the root.
  void use_phoneapp_script(const std::string& lines) {
    write_host_file("/pa.sh", "#!/bin/sh\n" + lines);
    chmod(path("/pa.sh").c_str(), 0755);
    phoneapp_path = path("/pa.sh").c_str();
    phoneapp_path_is_host = 1;
  }

  void write_host_file(const std::string& p, const std::string& content) {
    std::string full = path(p);
    std::string dir = full.substr(0, full.rfind('/'));
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    FILE* f = fopen(full.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }

  std::string read_host_file(const std::string& p) const {
    FILE* f = fopen(path(p).c_str(), "rb");
    if (f == nullptr) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }

  std::string root_;
  fake_phoneapp fake;
};
