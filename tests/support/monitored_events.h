#pragma once
// Every event an event monitor notifies, of any class and value, handed to
// a test's record with its class while the watch lives.

#include <functional>
#include <utility>

#include "csta/event_monitor.h"

class monitored_events {
 public:
  using record = std::function<void(int event_class, int value, const str& argument)>;
  // The monitor outlives the watch.
  monitored_events(EventMonitor& monitor, record on_event) : monitor_(monitor), record_(std::move(on_event)) {
    subscribe(true, std::make_integer_sequence<int, EventMonitor::kClasses>());
  }
  ~monitored_events() { subscribe(false, std::make_integer_sequence<int, EventMonitor::kClasses>()); }
  monitored_events(const monitored_events&) = delete;
  monitored_events& operator=(const monitored_events&) = delete;

 private:
  template <int Class>
  static void heard(void* watch, int value, const str& argument, const str&) {
    static_cast<monitored_events*>(watch)->record_(Class, value, argument);
  }
  template <int... Classes>
  void subscribe(bool on, std::integer_sequence<int, Classes...>) {
    (monitor_.SetSubscription(on, Classes, -1, &heard<Classes>, this, str()), ...);
  }

  EventMonitor& monitor_;
  record record_;
};
