#include "lid/watch_set.h"

#include <cstddef>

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

int watch_set::wait(int timeout_ms) {
  for (pollfd& p : fds_) p.revents = 0;
  return poll(fds_.data(), fds_.size(), timeout_ms);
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
