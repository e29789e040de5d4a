#pragma once
// Datagram send and receive on a socket the caller owns (lid's media
// sockets, or a test's), for the RTP and RTCP of a channel.

#include <cstdint>

#include "core/str.h"

// Sends to an IPv4 address and port; false when the kernel refuses it.
[[nodiscard]] bool media_udp_send(int fd, const str& host, int port, const str& packet);
// Reads one waiting datagram (non-blocking); false when none is waiting.
// `from` is "host:port".
[[nodiscard]] bool media_udp_receive(int fd, str& packet, str& from);
