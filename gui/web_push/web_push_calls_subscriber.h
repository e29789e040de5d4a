#pragma once
// The pushed web view follows the calls: subscribed to the calls' events
// for the subscriber's lifetime.

#include "gui/calls/calls_events.h"

class gui_web_push;

class web_push_calls_subscriber final : public calls_events {
 public:
  // Both outlive the subscriber.
  web_push_calls_subscriber(gui_web_push& push, calls_event_list& events);

  void call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                   const str& ring_picture) override;

 private:
  gui_web_push& push_;
  calls_events_registration registration_;
};
