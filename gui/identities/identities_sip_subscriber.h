#pragma once
// The SIP stack's reports that the identities handle (registration and
// log-off, challenges, the identity states reset, the wait on the time
// server, feature events refused, settings imports, the resync check):
// subscribed to the stack's call events for the subscriber's lifetime.

#include "sip/call_events.h"

class gui_identities;

class identities_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  identities_sip_subscriber(gui_identities& identities, call_event_list& events);

  void if_challenge(const str& identity, const str& realm, const str& user) override;
  void If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                       const str& status_text) override;
  void If_logoff(int identity, int arg) override;
  void reset_identity_states(bool keep_no_auto_logoff) override;
  void InterfaceWaitingOnNtp() override;
  void set_feature_event_refused(bool refused) override;
  void set_importing_settings(bool on) override;
  void if_check_sync() override;

 private:
  gui_identities& identities_;
  call_events_registration registration_;
};
