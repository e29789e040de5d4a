#pragma once
// The SIP stack's reports that the phone book handles (a call's remote
// party named, the party a transfer's sipfrag names): subscribed to the
// stack's call events for the subscriber's lifetime.

#include "sip/call_events.h"

class gui_phonebook;

class phonebook_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  phonebook_sip_subscriber(gui_phonebook& phonebook, call_event_list& events);

  void if_remote_party(const str& call_id, const str& remote, const str& number, const str& display, int force,
                       int on_behalf_of, int asserted, int alert_class) override;
  void if_sipfrag_to(const str& call_id, const str& to) override;

 private:
  gui_phonebook& phonebook_;
  call_events_registration registration_;
};
