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

  // Every message from lid is shown here first; acts on the transport's own
  // tunnels and on replies to its requests.
  bool on_lid_command(const str& message);
  void init();
  void start_pnp();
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
