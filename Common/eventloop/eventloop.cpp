#include "Common/eventloop/eventloop.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <string.h>

#include <iterator>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

Pollset* poll_list = nullptr;
int poll_list_size = 0;

// The descriptors are watched by one epoll set: a Pollset is in it while it
// is enabled with a descriptor. Descriptors epoll cannot watch (regular
// files) are ready at every pass, as poll() reports them.
int epoll_fd = -1;
int watched = 0;       // Pollsets in the epoll set or always ready
int always_ready = 0;  // of those, the ones epoll refused

constexpr int kEventsPerPass = 64;
// The events of the pass running; an entry whose Pollset went or was
// disabled or moved to another descriptor meanwhile is cleared.
epoll_event pass_events[kEventsPerPass];
int pass_event_count = 0;  // 0 outside the dispatch of a pass

// Pollsets whose events changed since the last wait: the epoll set learns
// them just before the next one, so a change undone within a pass (POLLOUT
// on while a queue fills, off once it is written) costs no system call.
Pollset* changed_events[64];
int changed_count = 0;

void (*pass_end_hook)() = nullptr;

uint64_t passes = 0;
uint64_t callbacks_run = 0;
uint64_t timers_run = 0;
uint64_t task_mon_lines = 0;
uint64_t loop_mon_lines = 0;

int loop_epoll() {
  if (epoll_fd < 0) {
    epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd < 0) log_printf(LOG_ERROR, LOG_MOD_PHN, "EventLoop: epoll_create1 failed: %s\n", strerror(errno));
  }
  return epoll_fd;
}

void forget_changed_events(const Pollset* p) {
  for (int i = 0; i < changed_count; ++i)
    if (changed_events[i] == p) changed_events[i] = nullptr;
}

void forget_pass_events(const Pollset* p) {
  for (int i = 0; i < pass_event_count; ++i)
    if (pass_events[i].data.ptr == p) pass_events[i].data.ptr = nullptr;
}

}  // namespace

// Brings the epoll set in line with the Pollset: in it while enabled with a
// descriptor, with its events.
void Pollset::sync() {
  const bool want = enabled_ && fd_ >= 0;
  if (watch_ != kNotWatched && (!want || watched_fd_ != fd_)) {
    if (watch_ == kEpoll) epoll_ctl(epoll_fd, EPOLL_CTL_DEL, watched_fd_, nullptr);
    else --always_ready;
    watch_ = kNotWatched;
    watched_fd_ = -1;
    --watched;
    forget_pass_events(this);
  }
  if (!want) return;
  epoll_event e = {};
  e.events = static_cast<uint32_t>(events_);  // POLLIN, POLLOUT ... have epoll's values
  e.data.ptr = this;
  if (watch_ == kEpoll) {
    if (watched_events_ != events_ && epoll_ctl(epoll_fd, EPOLL_CTL_MOD, fd_, &e) == 0) watched_events_ = events_;
    return;
  }
  if (watch_ == kAlwaysReady) return;
  if (loop_epoll() < 0) return;
  if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd_, &e) == 0) {
    watch_ = kEpoll;
  } else if (errno == EPERM) {
    watch_ = kAlwaysReady;
    ++always_ready;
  } else {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "EventLoop: cannot watch fd %d: %s\n", fd_, strerror(errno));
    return;
  }
  watched_fd_ = fd_;
  watched_events_ = events_;
  ++watched;
}

Pollset::Pollset() {
  next_ = poll_list;
  if (poll_list) poll_list->prev_ = this;
  poll_list = this;
  ++poll_list_size;
}

Pollset::~Pollset() {
  enabled_ = false;
  sync();  // a later callback of this pass skips it
  if (events_changed_) forget_changed_events(this);
  if (prev_) prev_->next_ = next_;
  else poll_list = next_;
  if (next_) next_->prev_ = prev_;
  --poll_list_size;
}

void Pollset::setFd(int fd) {
  if (fd == fd_) return;
  fd_ = fd;
  sync();
}

void Pollset::setEvents(short events) {
  if (events == events_) return;
  events_ = events;
  if (watch_ != kEpoll || events_changed_) return;  // takes effect at the next wait
  if (changed_count == static_cast<int>(std::size(changed_events))) {
    sync();
    return;
  }
  events_changed_ = true;
  changed_events[changed_count++] = this;
}

void EventLoop::setPassEndHook(void (*hook)()) { pass_end_hook = hook; }

void Pollset::setCallback(callback cb, void* arg) {
  cb_ = cb;
  arg_ = arg;
}

void Pollset::enable(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  sync();
}

bool EventLoop::pass(int max_wait_ms) {
  int64_t clock = clock_now_ms();
  return passFrom(max_wait_ms, clock);
}

// The clock is read once at the start (or taken from the pass before),
// after each timer and each callback (each reading ends one and starts the
// next), after the wait when a descriptor is ready, and at the end.
bool EventLoop::passFrom(int max_wait_ms, int64_t& clock) {
  ++passes;
  const int64_t start = clock;
  int64_t mark = start;
  timers_run += static_cast<uint64_t>(timeout::runDue(start, mark));
  // What the timers queued goes out now instead of waking the wait for room.
  if (pass_end_hook != nullptr) pass_end_hook();

  int64_t wait = timeout::msToNext(mark);
  if (max_wait_ms >= 0 && (wait < 0 || wait > max_wait_ms)) wait = max_wait_ms;
  if (wait > 0x7fffffff) wait = 0x7fffffff;
  if (clock_is_manual() && wait != 0) {
    // The manual clock does not move while the wait sleeps.
    wait = max_wait_ms >= 0 ? max_wait_ms : 0;
  }
  if (always_ready > 0) wait = 0;
  for (int i = 0; i < changed_count; ++i) {
    Pollset* p = changed_events[i];
    if (p == nullptr) continue;
    p->events_changed_ = false;
    p->sync();
  }
  changed_count = 0;

  int ready = 0;
  if (watched - always_ready > 0 && loop_epoll() >= 0) {
    ready = epoll_wait(epoll_fd, pass_events, kEventsPerPass, static_cast<int>(wait));
  } else if (wait != 0) {
    ready = poll(nullptr, 0, static_cast<int>(wait));  // only the timers
  }
  if (ready < 0) {
    clock = clock_now_ms();
    if (errno == EINTR) return true;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "EventLoop: poll failed: %s\n", strerror(errno));
    return false;
  }
  pass_event_count = ready;
  if (always_ready > 0) {
    for (Pollset* p = poll_list; p != nullptr && pass_event_count < kEventsPerPass; p = p->next_) {
      if (p->watch_ != Pollset::kAlwaysReady) continue;
      epoll_event& e = pass_events[pass_event_count++];
      e.events = static_cast<uint32_t>(p->events_ & (POLLIN | POLLOUT));
      e.data.ptr = p;
    }
  }

  if (pass_event_count > 0) mark = clock_now_ms();
  for (int i = 0; i < pass_event_count; ++i) {
    Pollset* p = static_cast<Pollset*>(pass_events[i].data.ptr);
    if (p == nullptr || p->cb_ == nullptr) continue;  // gone or changed during this pass
    p->revents_ = static_cast<short>(pass_events[i].events);
    const int fd = p->fd_;
    timeout::beginRun();
    p->cb_(p, p->arg_);
    timeout::endRun();
    ++callbacks_run;
    const int64_t after = clock_now_ms();
    const int64_t took = after - mark;
    mark = after;
    if (took > kTaskMonMs) {
      ++task_mon_lines;
      log_printf(LOG_WARN, LOG_MOD_PHN, "TaskMon: fd %d callback took %ld ms\n", fd, static_cast<long>(took));
    }
  }
  pass_event_count = 0;
  // With a timer already due, what the callbacks queued goes out with what
  // that timer queues, right after it at the start of the next pass: one
  // write, not two.
  if (pass_end_hook != nullptr && timeout::msToNext(mark) != 0) pass_end_hook();

  // A pass may take its wait time-out; more than 200 ms beyond is logged.
  clock = clock_now_ms();
  const int64_t took = clock - start;
  if (wait >= 0 && took - wait > kLoopMonMs) {
    ++loop_mon_lines;
    log_printf(LOG_WARN, LOG_MOD_PHN, "LoopMon: pass took %ld ms, time-out %ld ms\n", static_cast<long>(took),
               static_cast<long>(wait));
  }
  return true;
}

int EventLoop::run(int* stop) {
  int64_t clock = clock_now_ms();
  while (stop == nullptr || *stop == 0) {
    if (!passFrom(-1, clock)) return -1;
  }
  // The last pass may have left its text for the timers it left due.
  if (pass_end_hook != nullptr) pass_end_hook();
  return 0;
}

int EventLoop::pollListSize() { return poll_list_size; }
int EventLoop::pollTableSize() { return watched; }
uint64_t EventLoop::passCount() { return passes; }

str EventLoop::statistics() {
  str out = str::format("Polllist size: %d\r\nPolltable size: %d\r\n", poll_list_size, watched);
  out += str::format("Loop passes: %lu\r\nCallbacks: %lu\r\nTimers fired: %lu\r\nTimers queued: %d\r\n",
                     static_cast<unsigned long>(passes), static_cast<unsigned long>(callbacks_run),
                     static_cast<unsigned long>(timers_run), timeout::count());
  out += str::format("TaskMon lines: %lu\r\nLoopMon lines: %lu\r\n", static_cast<unsigned long>(task_mon_lines),
                     static_cast<unsigned long>(loop_mon_lines));
  return out;
}
