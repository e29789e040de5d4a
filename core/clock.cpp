/*
 * Gives the time from CLOCK_MONOTONIC or, once switched over, from a counter that is set and
 * stepped by hand. The switch and the counter are atomics, so threads may read the clock while
 * another one changes it.
 */
#include "core/clock.h"

#include <time.h>

#include <atomic>

namespace {

std::atomic<bool> manual_on{false};
std::atomic<int64_t> manual_ms{0};

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int64_t clock_now_ms() {
  if (manual_on.load(std::memory_order_acquire)) return manual_ms.load(std::memory_order_acquire);
  return monotonic_ms();
}

void clock_set_manual(bool on) {
  if (on == manual_on.load()) return;
  // Stored before the flag is released, so a reader that sees the flag on also sees this starting
  // value.
  if (on) manual_ms.store(monotonic_ms());
  manual_on.store(on, std::memory_order_release);
}

bool clock_is_manual() { return manual_on.load(std::memory_order_acquire); }

void clock_advance_ms(int64_t ms) {
  if (ms <= 0 || !manual_on.load()) return;
  manual_ms.fetch_add(ms);
}

void clock_set_ms(int64_t ms) { manual_ms.store(ms); }
