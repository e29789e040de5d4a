#pragma once
// The calling thread's CPU time as a std::chrono clock, for the figures
// that compare two ways of doing the same work in one process: on a busy
// machine wall time counts the other processes' share as well.

#include <time.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct cpu_clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<cpu_clock>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
};

}  // namespace bench
