#pragma once
// lid's part for media ports in tests: each tunnel name a UDP socket on
// loopback; what a port sends to a "host:port" leaves that socket.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/unlinked_media.h"
#include "core/ip.h"
#include "tests/support/loopback_port.h"

class socket_media : public unlinked_media {
 public:
  struct tunnel {
    std::string name;
    int fd = -1;
    int port = 0;
  };
  std::vector<tunnel> tunnels;
  ~socket_media() override {
    for (tunnel& t : tunnels) close(t.fd);
  }
  tunnel& open(const char* name) {
    tunnel t;
    t.name = name;
    t.fd = bound_loopback_socket(SOCK_DGRAM, t.port);
    tunnels.push_back(t);
    return tunnels.back();
  }
  void SendUdpPdu(const str& name, const str& remote, const str& data) override {
    const int to = port_of_host_port(remote).to_int(0);
    if (drop_to(to)) return;
    for (tunnel& t : tunnels) {
      if (t.name != std::string(name.view())) continue;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(to));
      sendto(t.fd, data.data(), static_cast<size_t>(data.length()), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  }
  // A datagram that arrived on a tunnel within ms: its data and the
  // sender's port; false when none came.
  static bool receive(const tunnel& t, int ms, str& data, int& from_port) {
    pollfd p{t.fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char buf[2048];
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const ssize_t n = recvfrom(t.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n <= 0) return false;
    data = str(buf, static_cast<int>(n));
    from_port = ntohs(a.sin_port);
    return true;
  }
  // Datagrams to these ports are lost.
  std::vector<int> unreachable;

 private:
  bool drop_to(int port) const {
    for (int p : unreachable)
      if (p == port) return true;
    return false;
  }
};
