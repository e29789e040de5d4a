#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "support/test_pipe.h"

#include "lid/watch_set.h"

namespace {

// One pass as lid's loop makes it: the set afresh, then the wait.
int pass(watch_set& set, std::initializer_list<int> reads, int write_fd = -1) {
  set.clear();
  for (int fd : reads) set.add_read(fd);
  if (write_fd >= 0) set.add(write_fd, false, true);
  return set.wait(0);
}

}  // namespace

// Only what a pass asked for is reported: a descriptor left out of a pass
// is not, and one asked for again is.
TEST(WatchSet, ReportsWhatThePassAskedFor) {
  watch_set set;
  TestPipe a, b;
  a.put();
  b.put();
  EXPECT_EQ(pass(set, {a.fds[0], b.fds[0]}), 2);
  EXPECT_TRUE(set.readable(a.fds[0]));
  EXPECT_TRUE(set.readable(b.fds[0]));
  EXPECT_EQ(pass(set, {b.fds[0]}), 1);
  EXPECT_FALSE(set.readable(a.fds[0]));
  EXPECT_TRUE(set.readable(b.fds[0]));
  EXPECT_EQ(pass(set, {a.fds[0]}, a.fds[1]), 2);  // a's write end is writable
  EXPECT_TRUE(set.readable(a.fds[0]));
  EXPECT_TRUE(set.writable(a.fds[1]));
  EXPECT_FALSE(set.writable(a.fds[0]));
  char c;
  EXPECT_EQ(read(a.fds[0], &c, 1), 1);
  EXPECT_EQ(pass(set, {a.fds[0]}), 0);
  EXPECT_FALSE(set.readable(a.fds[0]));
}

// A descriptor closed and opened again under the same number between two
// passes is watched as the new file, with no pass in between that left it
// out.
TEST(WatchSet, DescriptorReopenedUnderTheSameNumberIsWatched) {
  watch_set set;
  TestPipe first;
  const int number = first.fds[0];
  EXPECT_EQ(pass(set, {number}), 0);
  first.close_both();
  TestPipe second;
  ASSERT_EQ(second.fds[0], number);
  second.put();
  EXPECT_EQ(pass(set, {number}), 1);
  EXPECT_TRUE(set.readable(number));
}

// A regular file is ready at once, as poll() reports it; a descriptor that
// is not open is never ready.
TEST(WatchSet, RegularFileIsReadyAndAClosedDescriptorNever) {
  char path[] = "/tmp/watch-set-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  watch_set set;
  set.add_read(fd);
  EXPECT_EQ(set.wait(-1), 1);  // does not wait
  EXPECT_TRUE(set.readable(fd));
  close(fd);
  set.clear();
  set.add_read(fd);
  EXPECT_EQ(set.wait(0), 0);
  EXPECT_FALSE(set.readable(fd));
}
