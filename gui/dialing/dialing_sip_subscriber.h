#pragma once
// The SIP stack's reports that the dialling handles (the directory's
// number guesses, the proxy's configuration answer): subscribed to the
// stack's call events for the subscriber's lifetime.

#include "sip/call_events.h"

class gui_dialing;
class gui_identities;

class dialing_sip_subscriber final : public call_events {
 public:
  // All three outlive the subscriber.
  dialing_sip_subscriber(gui_dialing& dialing, gui_identities& identities, call_event_list& events);

  void add_number_guesses(const list<str>& lines, const list<str>& addresses) override;
  void if_proxy_config(const str& server) override;

 private:
  gui_dialing& dialing_;
  gui_identities& identities_;
  call_events_registration registration_;
};
