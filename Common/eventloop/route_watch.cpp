#include "Common/eventloop/route_watch.h"

#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

// The groups whose messages can change the source address the kernel
// picks: links, addresses, routes and rules, both families.
constexpr unsigned kGroups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_RULE |
                             RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;

}  // namespace

struct route_watch::watch {
  int fd = -1;
  Pollset poll;
  bool changed = false;  // a change was read since start
  int64_t last_change_ms = 0;
};

void route_watch::on_readable(Pollset*, void* arg) {
  watch& w = *static_cast<watch*>(arg);
  char buf[8192];
  for (;;) {
    ssize_t n = recv(w.fd, buf, sizeof buf, MSG_DONTWAIT);
    // A lost message (ENOBUFS) may have been a change as well.
    if (n > 0 || (n < 0 && errno == ENOBUFS)) {
      w.changed = true;
      w.last_change_ms = clock_now_ms();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

route_watch::route_watch() = default;

route_watch::~route_watch() { stop(); }

bool route_watch::start() {
  if (watch_ != nullptr) return true;
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "RouteWatch: no netlink socket: %s\n", strerror(errno));
    return false;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = kGroups;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "RouteWatch: cannot join the route groups: %s\n", strerror(errno));
    close(fd);
    return false;
  }
  watch_ = std::make_unique<watch>();
  watch_->fd = fd;
  watch_->poll.setLabel(str("route watch"));
  watch_->poll.setCallback(&on_readable, watch_.get());
  watch_->poll.setEvents(POLLIN);
  watch_->poll.setFd(fd);
  watch_->poll.enable(true);
  return true;
}

void route_watch::stop() {
  if (watch_ == nullptr) return;
  const int fd = watch_->fd;
  watch_.reset();  // leaves the loop's set first
  close(fd);
}

bool route_watch::unchanged_since(int64_t at_ms, int64_t now_ms) const {
  if (now_ms - at_ms < 0) return false;
  if (watch_ == nullptr) return now_ms - at_ms < kFallbackMs;
  // A change read in the same millisecond may have come after the answer.
  return !watch_->changed || watch_->last_change_ms < at_ms;
}

bool route_watch::unchanged_since(const route_watch* watch, int64_t at_ms, int64_t now_ms) {
  if (watch != nullptr) return watch->unchanged_since(at_ms, now_ms);
  return now_ms - at_ms >= 0 && now_ms - at_ms < kFallbackMs;
}
