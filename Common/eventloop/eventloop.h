#pragma once
// The single-threaded loop of phoneapp. Each pass fires the due timers in
// expiry order, waits (epoll) with the time left to the next timer and calls
// the callback of each ready descriptor. A callback over 300 ms logs a
// "TaskMon" line; a pass that overruns its poll time-out by more than
// 200 ms logs a "LoopMon" line.

#include <cstdint>

#include "core/str.h"

// One polled descriptor. Registered with the loop while it exists; polled
// while enabled with a descriptor of 0 or more.
class Pollset {
 public:
  using callback = void (*)(Pollset* set, void* arg);

  Pollset();
  ~Pollset();
  Pollset(const Pollset&) = delete;
  Pollset& operator=(const Pollset&) = delete;

  void setFd(int fd);
  int fd() const { return fd_; }
  // POLLIN, POLLOUT ... as for poll().
  void setEvents(short events);
  short events() const { return events_; }
  void setCallback(callback cb, void* arg);
  void enable(bool on = true);
  bool enabled() const { return enabled_; }
  // The events the last poll reported.
  short revents() const { return revents_; }
  // A name for the "TaskMon" line.
  void setLabel(const str& label) { label_ = label; }
  const str& label() const { return label_; }

 private:
  friend class EventLoop;
  void sync();
  enum watch_kind : char { kNotWatched, kEpoll, kAlwaysReady };

  int fd_ = -1;
  short events_ = 0;
  short revents_ = 0;
  bool enabled_ = false;
  callback cb_ = nullptr;
  void* arg_ = nullptr;
  watch_kind watch_ = kNotWatched;
  bool events_changed_ = false;  // waits to reach the epoll set
  int watched_fd_ = -1;      // the descriptor watched, while watched
  short watched_events_ = 0;
  str label_;
  Pollset* prev_ = nullptr;
  Pollset* next_ = nullptr;
};

class EventLoop {
 public:
  // Runs passes until *stop is non-zero or poll fails with an error other
  // than EINTR. Returns 0 on stop, -1 on a poll error.
  static int run(int* stop);
  // One pass; the poll waits at most max_wait_ms (-1: until the next timer
  // or a descriptor). Returns false on a poll error other than EINTR.
  static bool pass(int max_wait_ms = -1);

  // "Polllist size: N\r\nPolltable size: M\r\n" and the pass counters.
  static str statistics();
  static int pollListSize();
  static int pollTableSize();
  static uint64_t passCount();
  // Called after each pass's timers and again at its end, after the
  // callbacks (the sockets write what was queued).
  static void setPassEndHook(void (*hook)());

  // Thresholds of the monitor lines, in ms (tests may lower them).
  static constexpr int kTaskMonMs = 300;
  static constexpr int kLoopMonMs = 200;

 private:
  // A pass that starts at the clock reading `clock` and leaves there the
  // reading taken at its end: passes run back to back share that one read.
  static bool passFrom(int max_wait_ms, int64_t& clock);
};
