#pragma once
// The SIP stack's reports that the screens handle (a mailbox's message
// summary): subscribed to the stack's call events for the subscriber's
// lifetime.

#include "sip/call_events.h"

class gui_screens;

class screens_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  screens_sip_subscriber(gui_screens& screens, call_event_list& events);

  void if_message_summary(int identity, const str& from, const str& body) override;

 private:
  gui_screens& screens_;
  call_events_registration registration_;
};
