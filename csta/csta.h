#pragma once
// The CSTA call-control server and its helpers.

#include "core/list.h"
#include "core/str.h"

// Call-control services on behalf of CSTA requests.
class CallControl {
 public:
  CallControl() = default;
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
};

class CstaMonitor {
 public:
  CstaMonitor(CallControl* control, list<event_monitor_entry>* event_lists, EventMonitor* monitor);

 private:
  CallControl* control_;
  list<event_monitor_entry>* event_lists_;
  EventMonitor* monitor_;
};
