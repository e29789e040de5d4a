#pragma once
// The TR-069 client.

#include "core/str.h"

class tr69 {
 public:
  // Set while the client changes parameters.
  int tr69_settings_pending = 0;

  // A connection request on the tunnel "TR69 <connection>".
  void on_lpcp_command(int connection, const str& data);
  void on_tcp_accept(int connection, const str& remote);
  // Asks the ACS to connect now (a check-sync from the SIP server).
  void send_connection_request();
};
