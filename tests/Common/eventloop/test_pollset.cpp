#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_pipe.h"

#include "Common/eventloop/eventloop.h"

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
  }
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
