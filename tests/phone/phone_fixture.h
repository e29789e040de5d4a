#pragma once
// A phone listener on 127.0.0.1 in a fresh PHONE_ROOT, the fake lid, and
// a loop step that runs one pass of the event loop.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "core/files.h"
#include "core/log.h"
#include "core/message.h"
#include "device/canvas.h"
#include "gui/base/status_messages.h"
#include "phone/phone.h"
#include "phone/startup.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "support/fake_lid.h"

// Readable failure messages for the program's own string and lists.
inline void PrintTo(const str& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }
template <typename T>
void PrintTo(const list<T>& l, std::ostream* os) {
  *os << "{";
  for (const T& v : l) {
    ::testing::internal::UniversalPrint(v, os);
    *os << " ";
  }
  *os << "}";
}

class phone_root : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/phone_test_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    std::string cmd = "mkdir -p " + root_ + "/qeltconfig " + root_ + "/tmp " + root_ + "/proc/driver";
    ASSERT_EQ(system(cmd.c_str()), 0);
    log_set_stderr(false);
    Canvas::LoadFonts();
  }
  void TearDown() override {
    if (the_phone != nullptr) {
      phone* p = the_phone;
      the_phone = nullptr;
      delete p;
    }
    status_msgs_reset();
    timeout::unblockAll();
    SObject::deletePendingNow();
    std::string cmd = "rm -rf " + root_;
    (void)system(cmd.c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    log_set_level(9);
  }
  void write_root_file(const std::string& path, const str& text) {
    std::string full = root_ + path;
    FILE* f = fopen(full.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, static_cast<size_t>(text.length()), f);
    fclose(f);
  }
  std::string root_;
};

// The link of whichever phone lid is connected to (a new connection makes
// a new phone), for devices that a test keeps across connections.
class current_phone_link : public lpcp_link {
 public:
  void send(const str& message) override {
    if (the_phone != nullptr) the_phone->send(message);
  }
  int send_withdrawable(const str& message) override {
    return the_phone != nullptr ? the_phone->send_withdrawable(message) : -1;
  }
  bool withdraw(int place, const str& message) override {
    return the_phone != nullptr && the_phone->withdraw(place, message);
  }
  int next_cseq() override { return the_phone != nullptr ? the_phone->next_cseq() : 0; }
  int connection_id() const override { return the_phone != nullptr ? the_phone->connection_id() : -1; }
};

class phone_link : public phone_root {
 protected:
  void SetUp() override {
    phone_root::SetUp();
    ASSERT_TRUE(open_lpcp_listener(0));
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ASSERT_EQ(getsockname(lpcp_listener->fd(), reinterpret_cast<sockaddr*>(&sa), &len), 0);
    port_ = ntohs(sa.sin_port);
  }
  void TearDown() override {
    lid_.close();
    if (lpcp_listener != nullptr) {
      TplSocket* l = lpcp_listener;
      lpcp_listener = nullptr;
      l->disconnect(true);
      l->deleteLater();
    }
    phone_root::TearDown();
  }
  static void step() { EventLoop::pass(2); }
  bool until(const std::function<bool()>& done, int ms = 3000) { return run_until(lid_, step, done, ms); }
  // Connects the fake lid and waits for the end of the start-up, and for
  // the GUI's first screen.
  void connect_and_start() {
    ASSERT_TRUE(lid_.connect(port_));
    ASSERT_TRUE(until([&] { return !lid_.find("PHONE INIT DONE").empty(); }));
    settle_quiet();
  }
  // Settles until a round brings no further message.
  void settle_quiet() {
    for (int round = 0; round < 50; ++round) {
      int seen = lid_.count();
      settle();
      if (lid_.count() == seen) return;
    }
  }
  void inject(const str& message) {
    lid_.clear();
    ASSERT_TRUE(lid_.send(message));
  }
  // Runs the loop until the phone has taken every injected byte.
  void settle() {
    for (int i = 0; i < 20; ++i) step();
    lid_.pump();
  }

  int port_ = 0;
  fake_lid lid_;
};
