#pragma once
// How far the live heap grows while a piece of code runs: a thread reads
// the allocator's count of bytes in use until the code has returned.

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of live heap bytes (its allocator keeps
// freed blocks a while, so mallinfo tells nothing there).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the process has allocated and not freed.
inline size_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// The most the live heap grew over its level at the start while f ran.
template <typename F>
size_t heap_growth_during(F f) {
  size_t start = live_heap_bytes();
  std::atomic<size_t> peak{start};
  std::atomic<bool> done{false};
  std::thread watch([&] {
    while (!done) {
      size_t now = live_heap_bytes();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  f();
  done = true;
  watch.join();
  size_t now = live_heap_bytes();
  return (now > peak ? now : peak.load()) - start;
}
