#pragma once
// The SIP transport on top of the stack.

#include "sip/sip.h"

class sip_interface : public sip {
 public:
  void close_multicast_ports();
  void open_multicast_ports();
  void close_multicast_port(const str& name);
  void open_multicast_port(const str& port, const str& address, const str& name);
  void update_dscp();
  void allocate_tcp_listener();
};

// Parts of a SIP, SIPS or TEL URI.
struct sip_url_parts {
  str scheme;
  str user;
  str host;
  str port;
  str params;
  str headers;
};
bool parse_sip_url(const str& text, sip_url_parts& out);
