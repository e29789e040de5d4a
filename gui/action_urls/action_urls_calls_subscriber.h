#pragma once
// The action URLs of the calls' events: subscribed to the calls' events
// for the subscriber's lifetime.

#include "gui/calls/calls_events.h"

class gui_action_urls;

class action_urls_calls_subscriber final : public calls_events {
 public:
  // Both outlive the subscriber.
  action_urls_calls_subscriber(gui_action_urls& urls, calls_event_list& events);

  void call_action(const str& event, const str& call_id) override;

 private:
  gui_action_urls& urls_;
  calls_events_registration registration_;
};
