#include "support/fake_lid.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/message.h"

fake_lid::~fake_lid() { close(); }

bool fake_lid::connect(int port) {
  close();
  peer_closed_ = false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 && errno != EINPROGRESS) {
    close();
    return false;
  }
  return true;
}

void fake_lid::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  rx_ = str();
}

bool fake_lid::send(const str& bytes) {
  if (fd_ < 0) return false;
  int off = 0;
  while (off < bytes.length()) {
    ssize_t n = ::send(fd_, bytes.data() + off, static_cast<size_t>(bytes.length() - off), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == ENOTCONN)) {
      usleep(1000);
      continue;
    }
    if (n <= 0) return false;
    off += static_cast<int>(n);
  }
  return true;
}

void fake_lid::set_answer(const str& words, const str& extra_headers, const str& status) {
  answers_.push_back(answer{words, extra_headers, status});
}

void fake_lid::pump() {
  if (fd_ < 0) return;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
    if (n > 0) {
      rx_.append(buf, static_cast<int>(n));
      continue;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN && errno != EINTR))
      peer_closed_ = true;
    break;
  }
  for (;;) {
    str msg;
    if (!take_first_message(rx_, msg, true, length_header::content_length_or_l)) break;
    messages_.push_back(msg);
    str line = start_line(msg);
    if (!auto_answer_ || line.starts_with("LPCP/1.1")) continue;
    str status = "200 Ok";
    str extra;
    for (const answer& a : answers_) {
      if (line.starts_with(a.words)) {
        status = a.status;
        extra = a.headers;
        break;
      }
    }
    send(str("LPCP/1.1 ") + status + "\r\nCSeq: " + header(msg, "CSeq") + "\r\n" + extra + "\r\n");
  }
}

str fake_lid::message(int n) const {
  const str* m = messages_.at(n);
  return m != nullptr ? *m : str();
}

str fake_lid::find(const str& words) const {
  for (const str& m : messages_)
    if (start_line(m).starts_with(words)) return m;
  return str();
}

int fake_lid::count_of(const str& words) const {
  int n = 0;
  for (const str& m : messages_)
    if (start_line(m).starts_with(words)) ++n;
  return n;
}

str fake_lid::start_line(const str& message) { return message.line(0); }

str fake_lid::header(const str& message, const str& name) {
  return str::header_value(message_headers(message), name);
}

bool run_until(fake_lid& lid, const std::function<void()>& step, const std::function<bool()>& done, int max_ms) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    step();
    lid.pump();
    if (done()) return true;
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() > max_ms) return false;
  }
}
