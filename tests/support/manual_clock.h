#pragma once
// A test's clock under its own hand: manual from construction to the end
// of the test; advance() moves it in steps of at most 10 ms and runs the
// timers due after each step.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/clock.h"

class manual_clock {
 public:
  explicit manual_clock(int64_t start_ms = 1000000) {
    clock_set_manual(true);
    clock_set_ms(start_ms);
  }
  ~manual_clock() { clock_set_manual(false); }
  manual_clock(const manual_clock&) = delete;
  manual_clock& operator=(const manual_clock&) = delete;

  static void advance(int ms) {
    for (int t = 0; t < ms; t += kStepMs) {
      clock_advance_ms(ms - t < kStepMs ? ms - t : kStepMs);
      timeout::runDue();
    }
  }

 private:
  static constexpr int kStepMs = 10;
};
