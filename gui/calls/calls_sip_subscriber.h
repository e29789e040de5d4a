/*
 * Gives the SIP stack's call event interface one override for each report handled here, from the
 * first ring through connection, hold and failure to the end of the call. The reports on a known
 * call name it by its id as text; if_alert_info carries no call id, and if_desktop_message and
 * if_call_waiting_info carry a SIP call id. The object keeps no call state of its own, so whatever
 * a report changes has to live in the calls component it refers to.
 */
#pragma once
// The SIP stack's call reports that the calls handle: subscribed to the
// stack's call events for the subscriber's lifetime, each handed to the
// calls component in the shape it takes.

#include "sip/call_events.h"

// A forward declaration is enough because the class holds only a reference; code that calls into
// the component needs its full type.
class gui_calls;

class calls_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  calls_sip_subscriber(gui_calls& calls, call_event_list& events);

  void if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party, const str& alert_uri,
               const str& identity, const str& reply_number, int security_flags, const str& request_uri,
               const str& alert_by_url, int intercom, int redirection, const list<str>& history_info,
               const str& subject, const str& call_center) override;
  void if_ring_ice_ok(const str& call_id) override;
  void if_ringing(const str& call_id, const str& progress, const str& uri, int security_flags) override;
  void if_connected(const str& call_id, int security_flags, int ice_result) override;
  void if_talkagain(const str& call_id, int security_flags) override;
  void if_incoming_call_info(const str& call_id, const str& answer_after, const str& cwi,
                             const str& appearance_index) override;
  void if_alert_info(const str& alert_uri, const str& info) override;
  void reset_channel_text(const str& call_id) override;
  void SipReportsEndOfIncomingCall(const str& call_id, const str& code, const str& reason, const str& accepted_by,
                                   int failure_code) override;
  void if_busy(const str& call_id, const str& reason, const str& detail) override;
  void if_unreach(const str& call_id, const str& reason, const str& detail) override;
  void if_call_failed(const str& call_id, const str& kind) override;
  void if_early_media(const str& call_id) override;
  void if_hold(const str& call_id) override;
  void if_call_changed(const str& call_id) override;
  void if_call_finished(const str& call_id) override;
  void if_hold_reject(const str& call_id, int code) override;
  void InterfaceRetrieveRejected(const str& call_id, int code) override;
  void if_set_channel_text(const str& call_id, const str& text) override;
  void drop_first_channel_contact(const str& call_id) override;
  void if_talk_hold_event(const str& call_id, const str& event) override;
  void if_desktop_message(const str& identity, const str& content_type, const str& encoding, const str& body,
                          const from_to_spec& from, const str& sip_call_id) override;
  void if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) override;

 private:
  // Not owned; being a reference, it cannot be rebound to another calls component.
  gui_calls& calls_;
  // Declared last, so it is built when calls_ is already bound and is destroyed before the other
  // member and the base class.
  call_events_registration registration_;
};
