/*
 * Moves single IPv4 datagrams between str buffers and a socket descriptor the caller supplies,
 * keeping no state between calls.
 */
#include "lid/media/udp_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

bool media_udp_send(int fd, const str& host, int port, const str& packet) {
  sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  // inet_pton takes dotted addresses only, so a host name fails here and nothing is sent.
  if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return false;
  ssize_t n = sendto(fd, packet.data() ? packet.data() : "", static_cast<size_t>(packet.length()), 0,
                     reinterpret_cast<sockaddr*>(&to), sizeof to);
  return n == packet.length();
}

bool media_udp_receive(int fd, str& packet, str& from) {
  char buffer[2048];
  sockaddr_in peer;
  socklen_t peer_length = sizeof peer;
  // With MSG_DONTWAIT an empty queue gives -1 at once, while a zero-length datagram gives 0 and
  // still counts as received.
  ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &peer_length);
  if (n < 0) return false;
  packet = str(buffer, static_cast<int>(n));
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  from = str::format("%S:%d", text, static_cast<int>(ntohs(peer.sin_port)));
  return true;
}
