#pragma once
// The descriptors one pass of lid's loop waits on. The set is made afresh
// each pass; the wait keeps an epoll set in line with it, so a descriptor
// that stays costs nothing per pass, and no descriptor number is out of
// reach (select() stops at FD_SETSIZE). A descriptor closed and opened
// again under the same number is registered again: every close() of the
// program is counted per number (the link wraps close()).

#include <poll.h>
#include <sys/select.h>

#include <vector>

class watch_set {
 public:
  watch_set() = default;
  ~watch_set();
  watch_set(const watch_set&) = delete;
  watch_set& operator=(const watch_set&) = delete;

  void clear();
  // Watches fd for reading and/or writing; a negative fd is ignored, and a
  // descriptor added twice is watched for both requests.
  void add(int fd, bool read, bool write);
  void add_read(int fd) { add(fd, true, false); }
  // Waits for the set; a negative timeout waits without end. The result and
  // errno are as poll() gives them. Descriptors epoll cannot watch (regular
  // files) are ready at once, as poll() reports them.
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
  // Brings the epoll set in line with fds_; false when epoll is not there.
  bool sync();

  struct watched {
    short events = 0;        // 0: not in the epoll set
    bool always_ready = false;
    bool listed = false;     // in watched_list_
    unsigned closes = 0;     // the descriptor's close count when registered
  };

  std::vector<pollfd> fds_;
  std::vector<int> slot_;  // descriptor -> index in fds_ + 1, 0 when absent
  int epoll_fd_ = -1;
  std::vector<watched> watched_;   // by descriptor
  std::vector<int> watched_list_;  // the descriptors with an entry there
};

// How often close() was called for a descriptor number.
unsigned descriptor_close_count(int fd);

// Whether one descriptor has data right now (a zero-time poll()).
bool fd_readable_now(int fd);
