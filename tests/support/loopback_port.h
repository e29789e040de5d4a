#pragma once
// Ports on 127.0.0.1 for the tests that start a real peer there.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A socket of the type bound to 127.0.0.1 on a port of the system's choice
// (a listener for SOCK_STREAM); -1 on failure.
inline int bound_loopback_socket(int type, int& port) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return -1;
  if (type == SOCK_STREAM && listen(fd, 8) != 0) return -1;
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// A port on 127.0.0.1 (UDP, or TCP with SOCK_STREAM) that was free a
// moment ago.
inline int spare_udp_port(int type = SOCK_DGRAM) {
  int port = 0;
  int fd = bound_loopback_socket(type, port);
  if (fd >= 0) close(fd);
  return port;
}

inline int spare_tcp_port() { return spare_udp_port(SOCK_STREAM); }

// True when 127.0.0.1:port cannot be bound for UDP (a peer holds it).
inline bool udp_port_taken(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0;
  close(fd);
  return taken;
}

// True when something accepts TCP connections on 127.0.0.1:port.
inline bool tcp_port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool open = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(fd);
  return open;
}
