#pragma once
// What the SIP stack tells the GUI and asks of it. The stack sits below the
// GUI: it never includes the GUI's headers. It raises each call event on
// the call_event_list that phone/ hands it, to every part that subscribed
// (a call_events_registration for the subscriber's lifetime), and asks its
// one call_queries answerer, also handed in at construction. A stack
// built without them keeps its own list and answers "none".
//
// A call_id is the GUI's call id of a leg (negative for incoming calls); a
// sip_call_id is the SIP Call-ID. A subscriber or the answerer may call
// back into the stack.

#include "core/event_list.h"
#include "core/list.h"
#include "core/records.h"
#include "core/str.h"
#include "core/uri.h"

class from_to_spec;
class xml_tree;
struct line_status;

// The events; each does nothing unless a subscriber overrides it.
class call_events {
 public:
  virtual ~call_events() = default;

  // ---- Incoming and outgoing calls -----------------------------------------
  virtual void if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                       const str& alert_uri, const str& identity, const str& reply_number, int security_flags,
                       const str& request_uri, const str& alert_by_url, int intercom, int redirection,
                       const list<str>& history_info, const str& subject, const str& call_center);
  virtual void if_ring_ice_ok(const str& call_id);
  virtual void if_ringing(const str& call_id, const str& progress, const str& uri, int security_flags);
  virtual void if_connected(const str& call_id, int security_flags, int ice_result);
  virtual void if_talkagain(const str& call_id, int security_flags);
  virtual void if_state(const str& call_id, const str& status_line);
  virtual void if_remote_party(const str& call_id, const str& remote, const str& number, const str& display, int force,
                               int on_behalf_of, int asserted, int alert_class);
  virtual void if_alert_info(const str& alert_uri, const str& info);
  virtual void if_incoming_call_info(const str& call_id, const str& answer_after, const str& cwi,
                                     const str& appearance_index);
  virtual void if_challenge(const str& identity, const str& realm, const str& user);
  virtual void reset_channel_text(const str& call_id);
  virtual void SipReportsEndOfIncomingCall(const str& call_id, const str& code, const str& reason,
                                           const str& accepted_by, int failure_code);
  virtual void set_fkey_dialog_state(const str& uri, const str& state);
  virtual void if_busy(const str& call_id, const str& reason, const str& detail);
  virtual void if_unreach(const str& call_id, const str& reason, const str& detail);
  virtual void if_call_failed(const str& call_id, const str& kind);
  virtual void if_early_media(const str& call_id);
  virtual void ring_or_early_media(const str& call_id, const str& ssrc);
  virtual void InterfaceCallProgress(const str& id, bool flag);
  // ---- Registration and provisioning ---------------------------------------
  virtual void If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                               const str& status_text);
  virtual void If_logoff(int identity, int arg);
  virtual void IfOcsBossAdminState(int key, int state);
  virtual void reset_identity_states(bool keep_no_auto_logoff);
  // Reloads the configuration after provisioning changed it.
  virtual void load_config();
  // ---- hold and call changes -----------------------------------------------
  virtual void if_hold(const str& call_id);
  virtual void if_call_changed(const str& call_id);
  virtual void if_call_finished(const str& call_id);
  virtual void if_hold_reject(const str& call_id, int code);
  virtual void InterfaceRetrieveRejected(const str& call_id, int code);
  virtual void if_transfer_done(const str& call_id, int flag);
  virtual void if_refer(const str& call_id, const str& request_uri, const str& local_party, const str& target);
  virtual void if_set_channel_text(const str& call_id, const str& text);
  virtual void InterfaceWaitingOnNtp();
  // Forgets the contact record of the call's channel.
  virtual void drop_first_channel_contact(const str& call_id);
  // ---- In-dialog MESSAGE and NOTIFY ----------------------------------------
  // The peer's "talk" or "hold" event on the call.
  virtual void if_talk_hold_event(const str& call_id, const str& event);
  // A desktop text of the identity (index as decimal text), to show on the
  // call with that SIP Call-ID or keep for the identity.
  virtual void if_desktop_message(const str& identity, const str& content_type, const str& encoding, const str& body,
                                  const from_to_spec& from, const str& sip_call_id);
  // A text message to the address `to` (name-addr text) from `from_uri`.
  virtual void if_mwi_account(const str& to, const str& from_uri, const str& body);
  // ---- Screen and action URLs ----------------------------------------------
  virtual void show_message(const str& title, const str& text, int ms, int flag);
  virtual void send_action_url(const str& event, const str& text1, const str& text2, int flag);
  // ---- watched lines, presence and event notifications ---------------------
  // Shared-line appearance states ("*" for every appearance) of the keys
  // that `uris` names (see shared_line_uris).
  virtual void if_shared_line_state(const str& uris, const str& appearance, const str& state);
  // The line-seize subscription of the call became active, or not (the call
  // ends as busy).
  virtual void if_line_seize(const str& call_id, bool active);
  // Load the settings again (after the calls when there are any).
  virtual void if_check_sync();
  // An XML application pushed to the display.
  virtual void if_xml_notify(const str& body);
  virtual void if_message_summary(int identity, const str& from, const str& body);
  virtual void if_x_buttons(const str& identity, const str& from, const str& body);
  // Number completions: the pending guess ends.
  virtual void add_number_guesses(const list<str>& lines, const list<str>& addresses);
  virtual void if_number_guess(const str& guess);
  // The application server of the number completion; empty on failure.
  virtual void if_proxy_config(const str& server);
  // Call completion: the state of the watched party of that slot.
  virtual void if_dialog(const str& name, const str& state, const str& entity_uri);
  // The dialog state of the keys with that subscription key, and the data
  // of a call pickup.
  virtual void if_dialog_key_state(const SubscriptionConfig& key, const str& state, const str& entity_uri,
                                   const str& caller, const str& callee, const str& replaces, const str& pickup_uri);
  // A changed NOTIFY body for the XML-defined function keys.
  virtual void if_fkey_notify(const xml_tree& document, const str& part);
  // The presence of a watched entity for keys and LEDs ("open", "closed",
  // notes such as "rp:busy"), and the end of a presence NOTIFY's processing.
  virtual void if_presence(const str& value, const str& entity, const str& note, const str& user_input);
  virtual void if_presence_updated(int identity);
  virtual void set_feature_event_refused(bool refused);
  // Set while settings that came in a SIP request are read.
  virtual void set_importing_settings(bool on);
  // Client-matter-code events on or off.
  virtual void set_cmc_events(bool on);
  // A call of identity index 0 to 11 was parked at the orbit; the park
  // dialog's Call-ID names it in the later call-park NOTIFY.
  virtual void add_parked_call(int identity, const str& sip_call_id, const str& orbit);
  virtual void if_key_mapping(const str& call_id, const str& body);
  // The party a call now reaches (To of a sipfrag).
  virtual void if_sipfrag_to(const str& call_id, const str& to);
  virtual void if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone);
};

using call_event_list = event_list<call_events>;
// Subscribes a handler to a stack's call events for its own lifetime.
using call_events_registration = event_subscription<call_events>;

// What the stack asks of the GUI; one answerer.
class call_queries {
 public:
  virtual ~call_queries() = default;

  // The function key of the boss-admin line at uri, -1 when none.
  virtual int if_bossadmin_key(int identity, const str& uri) = 0;
  // The Parked call-list entry of that Call-ID takes the end of the parked
  // call; false when there is none.
  virtual bool update_parked_call(const str& sip_call_id, const str& remote, const str& target) = 0;
  // The number of the first "mult" key whose target is the URI; empty when
  // none.
  virtual str shared_line_uris(const str& uri) = 0;
  // Identity number 1..12 of an address; -1 when none.
  virtual int identity_for_address(const str& address, bool exact_only) = 0;
  // The no-answer forwarding delay of identity number n, in seconds.
  virtual int redirect_timeout_seconds(int identity_number) = 0;
  // The ring-back cycle of a tone scheme in ms; 0 for a scheme not known.
  virtual int ringback_cycle_ms(const str& tone_scheme) = 0;
  // A remote party as the screens show it.
  virtual str format_remote_identity(const str& party) = 0;
  // The channel of the call, null when it has none (owned by the GUI; do
  // not keep it).
  virtual line_status* find_channel_by_id(const str& id) = 0;
  virtual bool has_channel(const str& sip_call_id) = 0;
  virtual bool is_shared_line(int identity) = 0;
  // The text as a URI to dial from the identity (0 to 11).
  virtual str make_dial_uri(const str& text, int identity) = 0;
  virtual WebUri identity_photo_uri(int identity) = 0;
  // The function key's setting after its type word, and its identity number.
  virtual str fkey_value(int key) = 0;
  virtual str fkey_identity_text(int key) = 0;
  // Call id of the first channel that is connected (or, with holding_too,
  // connected or holding); empty when none.
  virtual str connected_channel_call_id(bool holding_too) = 0;
  // Reads and clears the channel's private-transfer mark.
  virtual bool take_private_transfer(const str& call_id) = 0;
};

// Answers "none": the stack without a GUI.
class quiet_call_queries : public call_queries {
 public:
  int if_bossadmin_key(int, const str&) override { return -1; }
  bool update_parked_call(const str&, const str&, const str&) override { return false; }
  str shared_line_uris(const str&) override { return str(); }
  int identity_for_address(const str&, bool) override { return -1; }
  int redirect_timeout_seconds(int) override { return 0; }
  int ringback_cycle_ms(const str&) override { return 0; }
  str format_remote_identity(const str& party) override { return party; }
  line_status* find_channel_by_id(const str&) override { return nullptr; }
  bool has_channel(const str&) override { return false; }
  bool is_shared_line(int) override { return false; }
  str make_dial_uri(const str& text, int) override { return text; }
  WebUri identity_photo_uri(int) override { return WebUri(); }
  str fkey_value(int) override { return str(); }
  str fkey_identity_text(int) override { return str("1"); }
  str connected_channel_call_id(bool) override { return str(); }
  bool take_private_transfer(const str&) override { return false; }
};
