#pragma once
// Changes of the interfaces, addresses and routes, as the kernel reports
// them on a netlink socket the event loop watches. What was worked out
// from the routes (the source address towards a host) holds until the
// next change; without the watch, for kFallbackMs.

#include <cstdint>
#include <memory>

class Pollset;

class route_watch {
 public:
  static constexpr int64_t kFallbackMs = 1000;

  route_watch();
  // Stops watching.
  ~route_watch();
  route_watch(const route_watch&) = delete;
  route_watch& operator=(const route_watch&) = delete;

  // Opens the socket and watches it (once); false when netlink cannot be
  // opened, and the fallback stays.
  bool start();
  void stop();
  bool running() const { return watch_ != nullptr; }

  // True when an answer taken from the routes at `at_ms` still holds at
  // `now_ms` (clock_now_ms readings).
  bool unchanged_since(int64_t at_ms, int64_t now_ms) const;
  // The same for a watch that may be absent (null: the fallback).
  static bool unchanged_since(const route_watch* watch, int64_t at_ms, int64_t now_ms);

 private:
  struct watch;
  static void on_readable(Pollset* set, void* arg);
  std::unique_ptr<watch> watch_;
};
