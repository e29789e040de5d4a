// phoneapp's use of the monitor: one instance on the network device,
// its socket polled by the event loop.

#include <poll.h>

#include "Common/eventloop/eventloop.h"
#include "Common/ipv4_monitor/ipv4_monitor.h"
#include "core/log.h"

namespace {

// Declared ahead of its body because the member initialiser of conflict_monitor takes its address.
void on_state(IPv4Monitor* m);

struct conflict_monitor {
  IPv4Monitor monitor{&on_state};
  Pollset poll;
  str device = "eth0";
  bool seen = false;
  bool detect_only = false;
};

conflict_monitor& the() {
  static conflict_monitor c;
  return c;
}

void on_readable(Pollset*, void*) { the().monitor.OnReadEvent(); }

void on_state(IPv4Monitor* m) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "IPv4Monitor: Device %s, IP %s, State %s\n", m->device.c_str(),
             m->address.c_str(), m->StateName());
  conflict_monitor& c = the();
  switch (m->state) {
    case IPv4Monitor::kDetectConflict:
    case IPv4Monitor::kDefendConflict:
      c.seen = true;
      log_printf(LOG_WARN, LOG_MOD_PHN, "IPv4Monitor: Device %s, IP %s, State %s, Remote %s\n", m->device.c_str(),
                 m->address.c_str(), m->StateName(), m->remote_mac.c_str());
      break;
    default:
      break;
  }
}

}  // namespace

void ipv4_conflict_set_device(const str& device) { the().device = device; }

void ipv4_conflict_start_defending(const str& address, bool detect_only) {
  conflict_monitor& c = the();
  c.detect_only = detect_only;
  // A start on the same device with an open socket skips Init, so changing the address or the mode
  // keeps the descriptor.
  if (c.monitor.fd < 0 || c.monitor.device != c.device) {
    int rc = c.monitor.Init(c.device);
    // -1 means the monitor already holds this device, so the start goes on; other nonzero codes
    // leave nothing to poll.
    if (rc != 0 && rc != -1) return;
  }
  c.poll.setFd(c.monitor.fd);
  c.poll.setEvents(POLLIN);
  c.poll.setCallback(&on_readable, nullptr);
  c.poll.enable(true);
  if (detect_only) c.monitor.StartDetection(address);
  else c.monitor.StartDefending(address);
}

void ipv4_conflict_stop_defending() {
  conflict_monitor& c = the();
  // Polling ends and the descriptor is detached before Stop closes it, so the loop is not left
  // with a closed socket.
  c.poll.enable(false);
  c.poll.setFd(-1);
  if (c.monitor.state != IPv4Monitor::kDeviceNone) c.monitor.Stop();
}

void ipv4_conflict_set_seen() { the().seen = true; }

bool ipv4_conflict_detected() {
  const conflict_monitor& c = the();
  // Nothing resets seen, so after one reported conflict the answer stays true even when the state
  // returns to "defend no conflict".
  return c.seen || c.monitor.state == IPv4Monitor::kDefendConflict;
}
