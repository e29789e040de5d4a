#pragma once
// A phone object with its web server under a fresh PHONE_ROOT, the page
// directory /mnt/html/ inside it, and an HTTP client on 127.0.0.1 that
// runs the event loop while it waits.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../phone/phone_fixture.h"
#include "core/clock.h"
#include "phone/startup.h"
#include "support/loopback_port.h"
#include "settings/settings.h"
#include "webserver/web_private.h"
#include "webserver/webserver.h"

#include "core/encode.h"

inline std::string basic(const char* user_password) {
  return std::string("Authorization: Basic ") + base64_encode(str(user_password)).c_str() + "\r\n";
}
inline std::string status_of(const std::string& response) { return response.substr(0, response.find("\r\n")); }
inline std::string body_of(const std::string& response) {
  size_t at = response.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : response.substr(at + 4);
}
inline std::string header_of(const std::string& response, const std::string& name) {
  size_t at = response.find("\r\n" + name + ": ");
  if (at == std::string::npos) return std::string();
  at += name.size() + 4;
  return response.substr(at, response.find("\r\n", at) - at);
}

inline std::ostream& operator<<(std::ostream& os, const str& s) { return os << s.c_str(); }

// One client connection. Responses are cut by their Content-Length (or
// the end of the header block when there is none).
class http_client {
 public:
  ~http_client() { close_connection(); }
  // From `source` (an address of 127/8) when given.
  bool connect_to(int port, const char* source = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (source != nullptr) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0) return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    if (r != 0 && errno != EINPROGRESS) return false;
    for (int i = 0; i < 200; ++i) {
      EventLoop::pass(2);
      int err = 0;
      socklen_t len = sizeof(err);
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) return true;
    }
    return false;
  }
  void close_connection() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send_text(const std::string& text) {
    size_t off = 0;
    for (int i = 0; off < text.size() && i < 1000; ++i) {
      ssize_t n = ::send(fd_, text.data() + off, text.size() - off, MSG_NOSIGNAL);
      if (n > 0) off += static_cast<size_t>(n);
      EventLoop::pass(1);
    }
    return off == text.size();
  }
  // Runs the loop until one whole response has arrived (or the peer
  // closed); returns it and keeps what follows for the next call.
  std::string response(int ms = 3000) {
    int64_t end = clock_now_ms() + ms;
    for (;;) {
      std::string one;
      if (take_one(one)) return one;
      if (closed_ || clock_now_ms() > end) {
        std::string rest = buffer_;
        buffer_.clear();
        return rest;
      }
      EventLoop::pass(5);
      read_some();
    }
  }
  // Whether the server has closed the connection, without running the loop
  // (for tests on the manual clock).
  bool closed_now() {
    read_some();
    return closed_;
  }
  // True once the server closed the connection (after the loop ran a
  // while).
  bool closed_by_server(int ms = 2000) {
    int64_t end = clock_now_ms() + ms;
    while (!closed_ && clock_now_ms() < end) {
      EventLoop::pass(5);
      read_some();
    }
    return closed_;
  }

 private:
  void read_some() {
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT);
      if (n > 0) {
        buffer_.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) closed_ = true;
      break;
    }
  }
  bool take_one(std::string& out) {
    size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    end += 4;
    std::string head = buffer_.substr(0, end);
    size_t at = head.find("Content-Length: ");
    size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    if (buffer_.size() < end + length) return false;
    out = buffer_.substr(0, end + length);
    buffer_.erase(0, end + length);
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
  std::string buffer_;
};

class web_test : public phone_root {
 protected:
  void SetUp() override {
    phone_root::SetUp();
    ASSERT_EQ(system(("mkdir -p " + root_ + "/mnt/html/lang " + root_ + "/mnt/html/img " + root_ + "/mnt/photo").c_str()), 0);
    saved_dir_ = html_dir;
    html_dir = "/mnt/html/";
    ph_ = new phone(nullptr);
    the_phone = ph_;
    ph_->set.reset_to_defaults(str());
    web().logged_out = false;
    web().security_warning_pending = false;
  }
  void TearDown() override {
    html_dir = saved_dir_;
    phone_root::TearDown();
  }
  webserver& web() { return ph_->web; }
  settings& set() { return ph_->set; }
  void page(const std::string& name, const std::string& text) { write_root_file("/mnt/html/" + name, str(std::string_view(text))); }
  // Opens the HTTP listener on a free port; another port when another
  // process took the one found free before the listener bound it.
  void listen() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = spare_tcp_port();
      set().set_value(sid::http_port, str(port_, 0));
      ASSERT_EQ(web().http_listen_port, port_);
      if (web().http_listener.fd() >= 0) return;
    }
    FAIL() << "no port to listen on";
  }
  // One request on a fresh connection (from `source` when given).
  std::string get(const std::string& request, const char* source = nullptr) {
    http_client c;
    EXPECT_TRUE(c.connect_to(port_, source));
    c.send_text(request);
    return c.response();
  }
  str expand(const char* text) {
    str skip;
    return web().expand_template(str(text), skip);
  }
  str command(const char* text) {
    str skip;
    return web().EvalTemplateCommand(str(text), skip);
  }
  phone* ph_ = nullptr;
  int port_ = 0;
  str saved_dir_;
};
