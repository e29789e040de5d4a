#include "lid/startup_wait.h"

#include <cerrno>

#include "lid/eapol.h"
#include "lid/lldp.h"
#include "lid/timer_queue.h"

namespace {

void add(int fd, fd_set& set, int& highest) {
  if (fd < 0 || fd >= FD_SETSIZE) return;
  FD_SET(fd, &set);
  if (fd > highest) highest = fd;
}

}  // namespace

bool fd_ready(int fd, const fd_set& ready) { return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, &ready); }

int startup_wait_pass(std::initializer_list<int> fds, fd_set& ready) {
  FD_ZERO(&ready);
  int highest = -1;
  for (int fd : fds) add(fd, ready, highest);
  add(eapol_fd(), ready, highest);
  add(lldp_fd(), ready, highest);
  timeval tv;
  timeval* wait = nullptr;
  if (!lid::timeout::empty()) {
    tv = lid::timeout::delay();
    wait = &tv;
  }
  int n = select(highest + 1, &ready, nullptr, nullptr, wait);
  if (n < 0 && errno == EINTR) {
    FD_ZERO(&ready);
    return 0;
  }
  if (n == 0 && !lid::timeout::empty()) lid::timeout::next();
  return n;
}

void startup_serve_link(const fd_set& ready) {
  if (fd_ready(eapol_fd(), ready)) {
    str frame = eapol_global_socket().receive(1500);
    if (!frame.empty()) eap_handle_request(frame);
  }
  if (fd_ready(lldp_fd(), ready)) {
    str frame = lldp_global_socket().receive(1500);
    if (!frame.empty()) lldp_receive(frame);
  }
}
