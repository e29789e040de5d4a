/*
 * Opens both ends on construction and closes them with the object, or earlier through
 * close_both(); put() writes one byte that makes read_end() readable.
 */
#pragma once
// A non-blocking pipe for tests of the loops' descriptor watching.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

struct TestPipe {
  int fds[2] = {-1, -1};
  TestPipe() { EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
  ~TestPipe() { close_both(); }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  // Setting each descriptor to -1 lets the destructor run after an earlier call without closing a
  // number since reused.
  void close_both() {
    for (int& fd : fds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  void put() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  int read_end() const { return fds[0]; }
};
