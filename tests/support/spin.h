#pragma once
// Runs the event loop for the tests that wait on sockets and timers.

#include <cstdint>
#include <functional>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"

// Passes the loop until done() holds or ms have gone by; false on time-out.
inline bool spin(const std::function<bool()>& done, int ms = 5000) {
  int64_t end = clock_now_ms() + ms;
  while (!done()) {
    if (clock_now_ms() > end) return false;
    EventLoop::pass(10);
  }
  return true;
}
