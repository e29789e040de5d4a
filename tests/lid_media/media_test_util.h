#pragma once
// Helpers of the media tests: loopback UDP sockets and the similarity of
// a decoded signal to its source.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// A UDP socket bound to 127.0.0.1 on a free port.
inline int loopback_udp_socket(int& port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  port = ntohs(a.sin_port);
  return fd;
}

inline bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 1000) == 1;
}

// Normalised cross-correlation of source[from, to) with the output, at the
// best lag in [0, max_lag) (codec delay).
inline double best_correlation(const std::basic_string<int16_t>& source, const std::basic_string<int16_t>& out,
                               size_t from, size_t to, size_t max_lag) {
  double best = 0;
  for (size_t lag = 0; lag < max_lag; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < to && i + lag < out.size() && i < source.size(); ++i) {
      ab += double(source[i]) * out[i + lag];
      aa += double(source[i]) * source[i];
      bb += double(out[i + lag]) * out[i + lag];
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

// Power of one frequency in a block of 8 kHz samples (Goertzel); a sine of
// amplitude A gives about A * A / 4.
inline double goertzel(const std::basic_string<int16_t>& s, size_t from, size_t n, double freq) {
  double k = 2 * std::cos(2 * M_PI * freq / 8000.0);
  double a = 0, b = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) {
    double c = s[i] + k * a - b;
    b = a;
    a = c;
  }
  return (a * a + b * b - k * a * b) / (double(n) * n);
}
