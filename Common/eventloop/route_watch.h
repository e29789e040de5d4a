#pragma once
// Changes of the interfaces, addresses and routes, as the kernel reports
// them on a netlink socket the event loop watches. What was worked out
// from the routes (the source address towards a host) holds until the
// next change; without the watch, for kFallbackMs.

#include <cstdint>

namespace route_watch {

constexpr int64_t kFallbackMs = 1000;

// Opens the socket and watches it (once); false when netlink cannot be
// opened, and the fallback stays.
bool start();
void stop();
bool running();

// True when an answer taken from the routes at `at_ms` still holds at
// `now_ms` (clock_now_ms readings).
bool unchanged_since(int64_t at_ms, int64_t now_ms);

}  // namespace route_watch
