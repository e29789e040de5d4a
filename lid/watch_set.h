#pragma once
// The descriptors one pass of lid's loop waits on, watched with poll() so
// that no descriptor number is out of reach (select() stops at FD_SETSIZE).

#include <poll.h>
#include <sys/select.h>

#include <vector>

class watch_set {
 public:
  void clear();
  // Watches fd for reading and/or writing; a negative fd is ignored, and a
  // descriptor added twice is watched for both requests.
  void add(int fd, bool read, bool write);
  void add_read(int fd) { add(fd, true, false); }
  // poll() over the set; a negative timeout waits without end. The result
  // and errno are poll()'s.
  int wait(int timeout_ms);
  // After wait(): ready for what it was added for. A hang-up or error
  // counts as both, as select() reports them; a descriptor that is not
  // open (POLLNVAL) is never ready.
  bool readable(int fd) const;
  bool writable(int fd) const;
  int size() const { return static_cast<int>(fds_.size()); }

  // Bridges for callers that still fill or read an fd_set (descriptors
  // below FD_SETSIZE only).
  void add_reads_from(const fd_set& set, int highest);
  void readable_to(fd_set& set) const;

 private:
  const pollfd* find(int fd) const;

  std::vector<pollfd> fds_;
  std::vector<int> slot_;  // descriptor -> index in fds_ + 1, 0 when absent
};

// Whether one descriptor has data right now (a zero-time poll()).
bool fd_readable_now(int fd);
