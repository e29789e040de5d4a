#pragma once
// A fixed port of the phone that tests running at the same time would
// share when they run on the host's network (no namespace of their own):
// there each holds a lock file named after the port while it runs, so that
// they take turns. tests/e2e/phone_e2e.py takes the same files.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

class fixed_port_lock {
 public:
  explicit fixed_port_lock(int port) {
    const char* own = std::getenv("E2E_NETNS");
    if (own != nullptr && std::strcmp(own, "1") == 0) return;
    std::string path = "/tmp/phone-tests-port-" + std::to_string(port) + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) (void)flock(fd_, LOCK_EX);
  }
  ~fixed_port_lock() {
    if (fd_ >= 0) close(fd_);
  }
  fixed_port_lock(const fixed_port_lock&) = delete;
  fixed_port_lock& operator=(const fixed_port_lock&) = delete;

 private:
  int fd_ = -1;
};
