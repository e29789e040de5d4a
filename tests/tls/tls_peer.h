#pragma once
// Real TLS peers for the tests: openssl s_server and s_client as child
// processes on 127.0.0.1, and a session driven over a blocking socket.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tls/tls_session.h"

extern char** environ;

namespace tls_peer {

// A shell command in the background, its output in a file.
struct child {
  pid_t pid = -1;
  std::string log;
  child() = default;
  child(const std::string& command, const std::string& log_file) : log(log_file) {
    std::string line = "exec " + command + " > " + log_file + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  }
  ~child() { stop(); }
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  bool running() {
    if (pid <= 0) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  std::string output() const {
    std::ifstream f(log);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

inline sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A listening TCP socket on 127.0.0.1 with a port of the kernel's choice.
inline int listen_any(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  listen(fd, 8);
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

inline int free_tcp_port() {
  int port = 0;
  close(listen_any(port));
  return port;
}

// Connects to 127.0.0.1:port, retrying while the peer starts.
inline int connect_to(int port, int wait_ms = 5000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (std::chrono::steady_clock::now() < until) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return fd;
    close(fd);
    usleep(20000);
  }
  return -1;
}

inline void write_all(int fd, str& out) {
  while (!out.empty()) {
    ssize_t n = ::send(fd, out.data(), size_t(out.length()), MSG_NOSIGNAL);
    if (n <= 0) {
      out.clear();
      return;
    }
    out.cut(int(n));
  }
}

// Runs the session over the socket until done() holds, the peer closes
// or the time is up. False when the time ran out.
inline bool pump(int fd, tls_session& s, const std::function<bool()>& done, int wait_ms = 5000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (std::chrono::steady_clock::now() < until) {
    write_all(fd, s.output);
    if (done()) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[16384];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return done();
    s.receive(str(buf, int(n)));
  }
  return false;
}

}  // namespace tls_peer
