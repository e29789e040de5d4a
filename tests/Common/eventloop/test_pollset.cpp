#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/logged.h"
#include "support/test_pipe.h"

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

// Counts its calls; may destroy or disable another Pollset when called.
struct Watcher {
  Pollset set;
  int calls = 0;
  short revents = 0;
  Watcher* destroy_other = nullptr;
  Pollset* disable_other = nullptr;
  int id = 0;
  int* last_called = nullptr;  // gets the id of the last one called
  int advance_ms = 0;          // steps the manual clock, as slow work would
  bool once = false;           // disables itself when called

  void watch(int fd, short events = POLLIN) {
    set.setFd(fd);
    set.setEvents(events);
    set.setCallback(&Watcher::on_ready, this);
    set.enable(true);
  }
  static void on_ready(Pollset* p, void* self) {
    auto* w = static_cast<Watcher*>(self);
    ++w->calls;
    w->revents = p->revents();
    if (w->last_called != nullptr) *w->last_called = w->id;
    if (w->destroy_other != nullptr) {
      delete w->destroy_other;
      w->destroy_other = nullptr;
    }
    if (w->disable_other != nullptr) w->disable_other->enable(false);
    clock_advance_ms(w->advance_ms);
    if (w->once) p->enable(false);
  }
};

struct ManualClockOn {
  ManualClockOn() {
    clock_set_manual(true);
    log_set_stderr(false);
    log_clear();
  }
  ~ManualClockOn() {
    clock_set_manual(false);
    log_set_stderr(true);
  }
};

struct StopAt {
  int* stop;
  static void on_fire(void* self, void*) { *static_cast<StopAt*>(self)->stop = 1; }
};

}  // namespace

// A ready descriptor is reported while it stays ready, and no more once it
// is drained or its Pollset is disabled.
TEST(Pollset, ReadyDescriptorIsReportedUntilDrainedOrDisabled) {
  TestPipe pipe;
  Watcher w;
  w.watch(pipe.read_end());
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 0);
  pipe.put();
  EventLoop::pass(0);
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 2);
  EXPECT_TRUE(w.revents & POLLIN);
  w.set.enable(false);
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 2);
  w.set.enable(true);
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 3);
  char c;
  EXPECT_EQ(read(pipe.read_end(), &c, 1), 1);
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 3);
}

// A callback that destroys or disables another Pollset ready in the same
// pass keeps that one's callback from running.
TEST(Pollset, PollsetGoneOrDisabledDuringAPassIsNotCalled) {
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy);
    TestPipe a, b;
    a.put();
    b.put();
    auto* first = new Watcher;
    auto* second = new Watcher;
    int called = 0;
    first->id = 1;
    second->id = 2;
    first->last_called = second->last_called = &called;
    first->watch(a.read_end());
    second->watch(b.read_end());
    // Whichever runs first acts on the other.
    if (destroy) {
      first->destroy_other = second;
      second->destroy_other = first;
    } else {
      first->disable_other = &second->set;
      second->disable_other = &first->set;
    }
    EventLoop::pass(0);
    ASSERT_NE(called, 0);
    if (destroy) {
      Watcher* left = called == 1 ? first : second;
      EXPECT_EQ(left->calls, 1);
      delete left;
    } else {
      EXPECT_EQ(first->calls + second->calls, 1);
      delete first;
      delete second;
    }
  }
}

// A descriptor closed and opened again under the same number, as a reader
// that stops and starts does, is watched again once re-enabled.
TEST(Pollset, ReopenedDescriptorWithTheSameNumberIsWatched) {
  TestPipe first;
  Watcher w;
  w.watch(first.read_end());
  const int number = first.read_end();
  w.set.enable(false);
  first.close_both();
  TestPipe second;
  ASSERT_EQ(second.read_end(), number);
  w.set.setFd(second.read_end());
  w.set.enable(true);
  second.put();
  EventLoop::pass(0);
  EXPECT_EQ(w.calls, 1);
}

// A regular file is ready at every pass, as poll() reports it.
TEST(Pollset, RegularFileIsAlwaysReady) {
  char path[] = "/tmp/pollset-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  const int before = EventLoop::pollTableSize();
  {
    Watcher w;
    w.watch(fd, POLLIN);
    EventLoop::pass(-1);  // does not sleep
    EventLoop::pass(0);
    EXPECT_EQ(w.calls, 2);
    EXPECT_EQ(w.revents, POLLIN);
    EXPECT_EQ(EventLoop::pollTableSize(), before + 1);
  }
  EXPECT_EQ(EventLoop::pollTableSize(), before);
  close(fd);
}

// Each callback is timed from the end of the one before: one slow callback
// gives one TaskMon line, however many quick ones follow it in the pass.
TEST(Pollset, EachCallbackIsTimedFromTheEndOfTheOneBefore) {
  ManualClockOn manual;
  TestPipe pipes[3];
  Watcher w[3];
  w[0].advance_ms = 301;
  for (int i = 0; i < 3; ++i) {
    w[i].once = true;
    w[i].watch(pipes[i].read_end());
    pipes[i].put();
  }
  EventLoop::pass(0);
  EXPECT_EQ(w[0].calls + w[1].calls + w[2].calls, 3);
  int lines = 0;
  for (int i = 0; i < log_line_count(); ++i) lines += log_get_line(i).contains("TaskMon: fd ") ? 1 : 0;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(logged(str::format("TaskMon: fd %d callback took 301 ms", pipes[0].read_end()).c_str()));
}

// Back-to-back passes share the clock reading at the end of one: the time a
// callback took counts for the timers of the next pass.
TEST(Pollset, TimeSpentInACallbackIsSeenByTheNextPass) {
  ManualClockOn manual;
  TestPipe pipe;
  Watcher w;
  w.advance_ms = 250;
  w.once = true;
  w.watch(pipe.read_end());
  pipe.put();
  int stop = 0;
  StopAt at{&stop};
  timeout t;
  TIMEOUT_START(t, 250, &StopAt::on_fire, 0, &at, nullptr);
  EXPECT_EQ(EventLoop::run(&stop), 0);  // spins on the manual clock until the timer stops it
  EXPECT_EQ(w.calls, 1);
  EXPECT_FALSE(t.armed());
}
