#pragma once
// The TR-069 client.

#include "core/str.h"
#include "tr69/cwmp_connection.h"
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

  // Connection requests on the tunnel "TR69".
  connection_requests requests{send_tr69_tunnel_message, [this] { request_session(); }};
  // A session with the event "6 CONNECTION REQUEST" (queued while one runs).
  void request_session();
  // The "ID" header of the requests the client starts: 100, 101, ...
  int next_cwmp_id() { return cwmp_id_++; }

 private:
  int cwmp_id_ = 100;
};

// The map's link to the running phone (the_phone).
param_host& phone_param_host();
