#pragma once
// The CSTA call-control server.

#include "core/str.h"
#include "csta/call_control.h"
#include "csta/connection_ids.h"
#include "csta/event_monitor.h"

class CstaMonitor {
 public:
  CstaMonitor(CallControl& control, EventMonitor& monitor, IdentityDevices& devices)
      : control_(control), monitor_(monitor), devices_(devices) {}

  // Connection ids of the calls reported to CSTA clients.
  connection_id_registry connection_ids;

  // One CSTA request, plain or in a SOAP envelope: the complete answer
  // document into `out`. `reply` and `extra` are for clients that answer
  // later; the web server passes none.
  void handle_request(str& out, const str& request, void* reply, const str& extra);

 private:
  // Kept for the request handling, which does not read them yet.
  [[maybe_unused]] CallControl& control_;
  [[maybe_unused]] EventMonitor& monitor_;
  [[maybe_unused]] IdentityDevices& devices_;
};
