#pragma once
// The SIP stack's action URLs of its own events: subscribed to the stack's
// call events for the subscriber's lifetime.

#include "sip/call_events.h"

class gui_action_urls;

class action_urls_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  action_urls_sip_subscriber(gui_action_urls& action_urls, call_event_list& events);

  void send_action_url(const str& event, const str& text1, const str& text2, int flag) override;

 private:
  gui_action_urls& action_urls_;
  call_events_registration registration_;
};
