#pragma once
// The SIP stack's reports that the call features handle (dialog states,
// transfers and REFER, park, client matter codes): subscribed to the
// stack's call events for the subscriber's lifetime.

#include "sip/call_events.h"

class gui_call_features;

class call_features_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  call_features_sip_subscriber(gui_call_features& features, call_event_list& events);

  void if_state(const str& call_id, const str& status_line) override;
  void set_fkey_dialog_state(const str& uri, const str& state) override;
  void if_transfer_done(const str& call_id, int flag) override;
  void if_refer(const str& call_id, const str& request_uri, const str& local_party, const str& target) override;
  void if_dialog(const str& name, const str& state, const str& entity_uri) override;
  void if_dialog_key_state(const SubscriptionConfig& key, const str& state, const str& entity_uri, const str& caller,
                           const str& callee, const str& replaces, const str& pickup_uri) override;
  void set_cmc_events(bool on) override;
  void add_parked_call(int identity, const str& sip_call_id, const str& orbit) override;

 private:
  gui_call_features& features_;
  call_events_registration registration_;
};
