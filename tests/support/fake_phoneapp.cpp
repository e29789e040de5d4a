#include "support/fake_phoneapp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

fake_phoneapp::~fake_phoneapp() { stop(); }

bool fake_phoneapp::listen(int port) {
  stop();
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 10) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  socklen_t len = sizeof a;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  return true;
}

void fake_phoneapp::poll(int timeout_ms) {
  pollfd p[2];
  int n = 0;
  if (listen_fd_ >= 0) p[n++] = {listen_fd_, POLLIN, 0};
  if (conn_ >= 0) p[n++] = {conn_, POLLIN, 0};
  if (n == 0) return;
  if (::poll(p, static_cast<nfds_t>(n), timeout_ms) <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (p[i].fd == listen_fd_) {
      int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        // A newer connection replaces the old one, as phoneapp's would.
        if (conn_ >= 0) close(conn_);
        conn_ = c;
        buffer_.clear();
        ++accepted_;
      }
    } else if (p[i].fd == conn_) {
      char chunk[65536];
      ssize_t r = recv(conn_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (r > 0) {
        buffer_.append(chunk, static_cast<size_t>(r));
        split_messages();
      } else if (r == 0) {
        close(conn_);
        conn_ = -1;
      }
    }
  }
}

bool fake_phoneapp::wait_for(const std::function<bool()>& done, int timeout_ms,
                             const std::function<void()>& step) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step) step();
    poll(5);
  }
  return true;
}

void fake_phoneapp::send(const std::string& message) {
  if (conn_ < 0) return;
  size_t done = 0;
  while (done < message.size()) {
    ssize_t w = ::send(conn_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void fake_phoneapp::send_request(const std::string& words, const std::vector<std::string>& headers,
                                 const std::string& body) {
  std::string m = words + " LPCP/1.1\r\n";
  for (const std::string& h : headers) m += h + "\r\n";
  if (!body.empty()) m += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  m += "\r\n" + body;
  send(m);
}

void fake_phoneapp::close_connection() {
  if (conn_ >= 0) close(conn_);
  conn_ = -1;
}

void fake_phoneapp::stop() {
  close_connection();
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
}

void fake_phoneapp::split_messages() {
  for (;;) {
    size_t head_end = buffer_.find("\r\n\r\n");
    if (head_end == std::string::npos) return;
    std::string head = buffer_.substr(0, head_end + 4);
    std::string length = header(head, "Content-Length");
    size_t n = head.size() + (length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10));
    if (buffer_.size() < n) return;
    messages_.push_back(buffer_.substr(0, n));
    buffer_.erase(0, n);
  }
}

std::vector<std::string> fake_phoneapp::starting_with(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& m : messages_)
    if (m.compare(0, prefix.size(), prefix) == 0) out.push_back(m);
  return out;
}

std::string fake_phoneapp::first_line(const std::string& message) {
  size_t e = message.find("\r\n");
  return message.substr(0, e);
}

std::string fake_phoneapp::header(const std::string& message, const std::string& name) {
  size_t head_end = message.find("\r\n\r\n");
  std::string head = message.substr(0, head_end == std::string::npos ? message.size() : head_end);
  size_t at = 0;
  while (at < head.size()) {
    size_t e = head.find("\r\n", at);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(at, e - at);
    size_t colon = line.find(':');
    if (colon != std::string::npos && colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      return line.substr(v);
    }
    at = e + 2;
  }
  return "";
}

std::string fake_phoneapp::body(const std::string& message) {
  size_t head_end = message.find("\r\n\r\n");
  return head_end == std::string::npos ? "" : message.substr(head_end + 4);
}
