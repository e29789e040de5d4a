// The route watch against the kernel, in a network namespace of the test's
// own: a link brought up and an address added are each seen as a change,
// and an answer taken after them holds again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/route_watch.h"
#include "core/clock.h"

namespace {

int shell(const std::string& command) {
  int rc = system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Runs passes of the loop until `done`, for at most 10 s.
template <typename F>
bool within_10s(F done) {
  const int64_t end = clock_now_ms() + 10000;
  while (clock_now_ms() < end) {
    if (done()) return true;
    EventLoop::pass(50);
  }
  return done();
}

class RouteWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || shell("ip netns list") != 0) GTEST_SKIP() << "needs root and ip netns";
    ns_ = "rtw" + std::to_string(getpid());
    if (shell("ip netns add " + ns_) != 0) {
      ns_.clear();
      GTEST_SKIP() << "cannot make a network namespace here";
    }
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int fd = open(("/var/run/netns/" + ns_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
    close(fd);
    entered_ = true;
  }

  void TearDown() override {
    watch_.stop();
    if (entered_) setns(home_, CLONE_NEWNET);
    if (home_ >= 0) close(home_);
    if (!ns_.empty()) shell("ip netns del " + ns_);
  }

  // Waits until an answer taken now holds (the messages of the last change
  // are read) and returns the time it was taken.
  int64_t settled() {
    int64_t at = 0;
    within_10s([&] {
      at = clock_now_ms();
      return watch_.unchanged_since(at, at);
    });
    return at;
  }

  route_watch watch_;
  std::string ns_;
  int home_ = -1;
  bool entered_ = false;
};

TEST_F(RouteWatchTest, AnAnswerHoldsUntilTheRoutesChange) {
  ASSERT_TRUE(watch_.start());
  ASSERT_TRUE(watch_.running());
  int64_t at = settled();
  // Longer than the second an answer holds without the watch.
  EXPECT_TRUE(watch_.unchanged_since(at, at + 5000));

  ASSERT_EQ(shell("ip -n " + ns_ + " link set lo up"), 0);
  EXPECT_TRUE(within_10s([&] { return !watch_.unchanged_since(at, clock_now_ms()); }));

  at = settled();
  EXPECT_TRUE(watch_.unchanged_since(at, at + 5000));
  ASSERT_EQ(shell("ip -n " + ns_ + " addr add 10.77.0.1/32 dev lo"), 0);
  EXPECT_TRUE(within_10s([&] { return !watch_.unchanged_since(at, clock_now_ms()); }));
}

// Without the watch (one not started, or none at all) an answer holds for
// a second, and never backwards.
TEST(RouteWatchFallback, AnAnswerHoldsForASecond) {
  route_watch stopped;
  struct row {
    int64_t at, now;
    bool holds;
  };
  const row rows[] = {{5000, 5000, true}, {5000, 5999, true}, {5000, 6000, false}, {5000, 4999, false}};
  for (const row& r : rows) {
    EXPECT_EQ(stopped.unchanged_since(r.at, r.now), r.holds) << r.at << " " << r.now;
    EXPECT_EQ(route_watch::unchanged_since(nullptr, r.at, r.now), r.holds) << r.at << " " << r.now;
  }
}

}  // namespace
