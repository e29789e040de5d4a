#pragma once
// lid's timer queue: one global queue of lid::timeout entries ordered by
// due time, read by every select() loop of lid. The clock is a tick count
// (sysconf(_SC_CLK_TCK) ticks a second) taken from the system's one
// monotonic clock, so tests can step it.

#include <sys/time.h>

#include <cstdint>
#include <functional>

#include "core/list.h"

namespace lid {

class TickTime {
 public:
  static int ticks_per_second;

  TickTime() = default;
  explicit TickTime(uint32_t t) : ticks(t) {}
  static TickTime now();
  static TickTime from_timeval(long seconds, long microseconds);
  void clear() { ticks = 0; }
  uint32_t samples_8k() const { return ticks * static_cast<uint32_t>(8000 / ticks_per_second); }
  // Signed difference this - other, correct across the 2^32 wrap.
  int32_t minus(const TickTime& other) const { return static_cast<int32_t>(ticks - other.ticks); }
  int64_t ms() const { return static_cast<int64_t>(ticks) * 1000 / ticks_per_second; }

  uint32_t ticks = 0;
};

using timeout_proc = void (*)(uint32_t user, uint32_t value);
// What a timer runs. A capture of a reference and a number or two is kept
// without an allocation.
using timeout_call = std::function<void()>;

class timeout {
 public:
  timeout() = default;
  ~timeout();
  timeout(const timeout& other);
  timeout& operator=(const timeout& other);

  // unit 0: milliseconds, 1: seconds.
  void start(uint32_t delay, timeout_proc proc, uint32_t user, uint32_t value, int unit = 0);
  // As above, for a callback that needs its owner: `call` runs once, after
  // the timer was taken out of the queue (it may start it again).
  void start(uint32_t delay, timeout_call call, int unit = 0);
  // As start in milliseconds, but the timer may also run up to early_ms
  // before its delay ends, in a pass that lid takes anyway (run_early), so
  // that it costs no wake-up of its own while lid wakes for other work. It
  // never runs later than start would run it.
  void start_early(uint32_t delay_ms, uint32_t early_ms, timeout_proc proc, uint32_t user, uint32_t value);
  void stop();
  void run();
  bool pending() const { return static_cast<bool>(call_); }
  int64_t remaining_ms() const;
  const TickTime& due() const { return due_; }

  static void next();
  // Runs the timers started with start_early whose early time has come.
  static void run_early(const TickTime& now);
  static bool first_due(const TickTime& at);
  static timeval delay();
  static bool empty();
  static int queued_count();

 private:
  void enqueue();
  void dequeue();

  timeout_call call_;
  TickTime due_;
  // How many ticks before due_ the timer may run early; 0 for a timer
  // that runs only when due.
  uint32_t early_ticks_ = 0;
  list<timeout*>::node* position_ = nullptr;
};

}  // namespace lid
