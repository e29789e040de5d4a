#pragma once
// The TR-069 client.

#include "core/str.h"
#include "tr69/param_parser.h"

class tr69 {
 public:
  tr69();
  tr69(const tr69&) = delete;
  tr69& operator=(const tr69&) = delete;

  // Set while the client changes parameters.
  int tr69_settings_pending = 0;
  // The parameter map, wired to the running phone.
  param_parser params;

  // A connection request on the tunnel "TR69 <connection>".
  void on_lpcp_command(int connection, const str& data);
  void on_tcp_accept(int connection, const str& remote);
  // Asks the ACS to connect now (a check-sync from the SIP server).
  void send_connection_request();
};

// The map's link to the running phone (the_phone).
param_host& phone_param_host();
