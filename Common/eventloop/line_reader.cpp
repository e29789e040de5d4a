/*
 * Moves bytes from a descriptor that may block to the event loop in two stages. start() makes a
 * socket pair and detaches a thread running pump(), which owns the source and one end; the other
 * end is polled, and deliver() cuts what arrives into lines. The two sides share nothing but the
 * pair, so each learns from a closed end that the other has finished.
 */
#include "Common/eventloop/line_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Copies the source to the socket until either ends.
void pump(int source, int sink) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(source, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) {
        // A non-blocking source is waited for here without a time-out; retrying the read at once
        // would spin.
        pollfd p{source, POLLIN, 0};
        poll(&p, 1, -1);
      }
      continue;
    }
    if (n <= 0) break;
    ssize_t done = 0;
    while (done < n) {
      // MSG_NOSIGNAL turns a closed loop end into an error return instead of a SIGPIPE.
      ssize_t w = send(sink, chunk + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) goto out;  // the loop side is gone
      done += w;
    }
  }
out:
  close(source);
  close(sink);
}

}  // namespace

LineReader::~LineReader() { stop(); }

bool LineReader::start(int fd, callback cb, void* arg, const str& label) {
  stop();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    close(fd);
    return false;
  }
  // The thread's end blocks; the loop's end does not.
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL, 0) | O_NONBLOCK);
  try {
    std::thread(pump, fd, pair[1]).detach();
  } catch (...) {
    // No thread took over the descriptors, so they are closed here.
    close(fd);
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  sock_ = pair[0];
  cb_ = cb;
  arg_ = arg;
  partial_ = str();
  poll_.setFd(sock_);
  poll_.setEvents(POLLIN);
  poll_.setCallback(readable, this);
  poll_.setLabel(label);
  poll_.enable(true);
  return true;
}

void LineReader::stop() {
  poll_.enable(false);
  if (sock_ >= 0) close(sock_);
  sock_ = -1;
  partial_ = str();
}

void LineReader::readable(Pollset*, void* arg) { static_cast<LineReader*>(arg)->deliver(); }

void LineReader::deliver() {
  char chunk[4096];
  bool ended = false;
  for (;;) {
    ssize_t n = recv(sock_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // nothing more for now
    if (n == 0) {
      ended = true;
      break;
    }
    partial_.append(chunk, static_cast<int>(n));
  }
  int from = 0;
  for (;;) {
    int nl = partial_.find('\n', from);
    if (nl < 0) break;
    // The newline stays with its line: "ab\ncd" delivers "ab\n" and keeps "cd" for the next call.
    str line = partial_.substr(from, nl + 1 - from);
    from = nl + 1;
    if (cb_ != nullptr) cb_(line, arg_);
    if (sock_ < 0) return;  // stopped by the callback
  }
  partial_ = partial_.substr(from);
  if (partial_.length() > kMaxLine) partial_ = str();  // a runaway line
  if (ended) {
    if (!partial_.empty() && cb_ != nullptr) cb_(partial_, arg_);
    stop();
  }
}
