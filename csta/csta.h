#pragma once
// The CSTA call-control server and its helpers.

#include "core/list.h"
#include "core/str.h"
#include "phone/connection_ids.h"

// Call-control services on behalf of CSTA requests.
class CallControl {
 public:
  CallControl() = default;
  // Sends the digits as DTMF on the calls with these ids.
  void send_digits(const str& digits, const list<int>& call_ids);
};

// One registered call-event callback; the phone keeps one list per event
// class (0 to 4).
struct event_monitor_entry {
  int filter = 0;
  str key;
  void (*callback)(const str& key, void* data) = nullptr;
};

class EventMonitor {
 public:
  EventMonitor() = default;
  // A call event of a channel (class 0 call state, class 1 hold) for the
  // monitoring clients.
  void Notify(int event_class, int value, const str& call_id);
  // A callback for one event class (0 to 4; 4 the time-synchronised
  // event), for one value or, with a negative filter, every value.
  using Callback = void (*)(int value, const str& argument, const str& key);
  void Subscribe(int event_class, int filter, Callback callback, const str& key);
};

// The devices (identities) CSTA clients may monitor.
class IdentityDevices {
 public:
  IdentityDevices() = default;
};

class CstaMonitor {
 public:
  CstaMonitor(CallControl* control, list<event_monitor_entry>* event_lists, EventMonitor* monitor,
              IdentityDevices* devices);

  // Connection ids of the calls reported to CSTA clients.
  connection_id_registry connection_ids;

  // One CSTA request, plain or in a SOAP envelope: the complete answer
  // document into `out`. `reply` and `extra` are for clients that answer
  // later; the web server passes none.
  void handle_request(str& out, const str& request, void* reply, const str& extra);

 private:
  // Kept for the request handling, which does not read them yet.
  [[maybe_unused]] CallControl* control_;
  [[maybe_unused]] list<event_monitor_entry>* event_lists_;
  [[maybe_unused]] EventMonitor* monitor_;
  [[maybe_unused]] IdentityDevices* devices_;
};
