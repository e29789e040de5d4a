#pragma once
// The TFTP client; its tunnels through lid are named "TC" and a number.

#include "core/str.h"

class tftpclient {
 public:
  // A datagram from `host` ("address:port") on one of its tunnels.
  void on_udp_packet(const str& data, const str& host);
  // lid reported an ICMP error on a tunnel.
  void on_tunnel_ready();
  int queued_requests() const;
};
