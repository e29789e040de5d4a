#include "lid/watch_set.h"

#include <errno.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

// Close counts of the descriptor numbers below kCounted; a higher one is
// registered again at every pass.
constexpr int kCounted = 4096;
std::atomic<unsigned> close_counts[kCounted];

}  // namespace

extern "C" int __real_close(int fd);

// Every close() of the program comes here (-Wl,--wrap=close). It only
// counts: a child between fork and exec may call it too, and the epoll set
// it shares with lid must not change then.
extern "C" int __wrap_close(int fd) {
  if (fd >= 0 && fd < kCounted) close_counts[fd].fetch_add(1, std::memory_order_relaxed);
  return __real_close(fd);
}

unsigned descriptor_close_count(int fd) {
  return fd >= 0 && fd < kCounted ? close_counts[fd].load(std::memory_order_relaxed) : 0;
}

watch_set::~watch_set() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

void watch_set::clear() {
  for (const pollfd& p : fds_) slot_[p.fd] = 0;
  fds_.clear();
}

void watch_set::add(int fd, bool read, bool write) {
  if (fd < 0 || (!read && !write)) return;
  if (static_cast<std::size_t>(fd) >= slot_.size()) slot_.resize(static_cast<std::size_t>(fd) + 64, 0);
  short events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
  if (slot_[fd] != 0) {
    fds_[slot_[fd] - 1].events |= events;
    return;
  }
  fds_.push_back(pollfd{fd, events, 0});
  slot_[fd] = static_cast<int>(fds_.size());
}

bool watch_set::sync() {
  if (epoll_fd_ < 0) epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) return false;
  // Gone from the set: out of the epoll set.
  for (std::size_t i = 0; i < watched_list_.size();) {
    const int fd = watched_list_[i];
    if (static_cast<std::size_t>(fd) < slot_.size() && slot_[fd] != 0) {
      ++i;
      continue;
    }
    watched& w = watched_[fd];
    if (w.events != 0 && descriptor_close_count(fd) == w.closes) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    w = watched{};
    watched_list_[i] = watched_list_.back();
    watched_list_.pop_back();
  }
  for (const pollfd& p : fds_) {
    const int fd = p.fd;
    if (static_cast<std::size_t>(fd) >= watched_.size()) watched_.resize(static_cast<std::size_t>(fd) + 64);
    watched& w = watched_[fd];
    const unsigned closes = descriptor_close_count(fd);
    const bool registered = w.events != 0 || w.always_ready;
    const bool reopened = registered && (w.closes != closes || fd >= kCounted);
    if (registered && !reopened && (w.always_ready || w.events == p.events)) continue;
    if (!w.listed) {
      watched_list_.push_back(fd);
      w.listed = true;
    }
    epoll_event e = {};
    e.events = static_cast<uint32_t>(p.events);  // POLLIN and POLLOUT have epoll's values
    e.data.fd = fd;
    int rc;
    if (registered && !reopened) {
      rc = epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &e);
    } else {
      if (reopened) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);  // the old file's entry, if any is left
      rc = epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &e);
      if (rc != 0 && errno == EEXIST) rc = epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &e);
    }
    // A descriptor that is not open is never ready (poll's POLLNVAL); one
    // epoll refuses (a regular file) is always ready.
    w.always_ready = rc != 0 && errno == EPERM;
    w.events = rc == 0 ? p.events : 0;
    w.closes = closes;
  }
  return true;
}

int watch_set::wait(int timeout_ms) {
  for (pollfd& p : fds_) p.revents = 0;
  if (!sync()) return poll(fds_.data(), fds_.size(), timeout_ms);
  int ready = 0;
  for (pollfd& p : fds_) {
    if (!watched_[p.fd].always_ready) continue;
    p.revents = static_cast<short>(p.events & (POLLIN | POLLOUT));
    ++ready;
  }
  epoll_event events[64];
  const int n = epoll_wait(epoll_fd_, events, 64, ready > 0 ? 0 : timeout_ms);
  if (n < 0) return ready > 0 && errno == EINTR ? ready : n;
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd < 0 || static_cast<std::size_t>(fd) >= slot_.size() || slot_[fd] == 0) continue;
    pollfd& p = fds_[slot_[fd] - 1];
    if (p.revents == 0) ++ready;
    p.revents = static_cast<short>(p.revents | static_cast<short>(events[i].events));
  }
  return ready;
}

const pollfd* watch_set::find(int fd) const {
  if (fd < 0 || static_cast<std::size_t>(fd) >= slot_.size() || slot_[fd] == 0) return nullptr;
  return &fds_[slot_[fd] - 1];
}

bool watch_set::readable(int fd) const {
  const pollfd* p = find(fd);
  if (p == nullptr || (p->events & POLLIN) == 0 || (p->revents & POLLNVAL) != 0) return false;
  return (p->revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool watch_set::writable(int fd) const {
  const pollfd* p = find(fd);
  if (p == nullptr || (p->events & POLLOUT) == 0 || (p->revents & POLLNVAL) != 0) return false;
  return (p->revents & (POLLOUT | POLLHUP | POLLERR)) != 0;
}

void watch_set::add_reads_from(const fd_set& set, int highest) {
  for (int fd = 0; fd <= highest && fd < FD_SETSIZE; ++fd)
    if (FD_ISSET(fd, &set)) add_read(fd);
}

void watch_set::readable_to(fd_set& set) const {
  FD_ZERO(&set);
  for (const pollfd& p : fds_)
    if (p.fd < FD_SETSIZE && readable(p.fd)) FD_SET(p.fd, &set);
}

bool fd_readable_now(int fd) {
  if (fd < 0) return false;
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
