#pragma once
// What the SIP stack tells the GUI and asks of it. The stack sits below the
// GUI: it never includes the GUI's headers and reaches it only through the
// handler installed here. The phone installs its gui_object; tests install a
// recording fake. Without a handler the calls go to a quiet stand-in that
// does nothing and answers "none".
//
// A call_id is the GUI's call id of a leg (negative for incoming calls); a
// sip_call_id is the SIP Call-ID. The handler may call back into the stack.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

class from_to_spec;
struct line_status;

class call_events {
 public:
  virtual ~call_events() = default;

  // ---- Incoming and outgoing calls -----------------------------------------
  virtual void if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                       const str& alert_uri, const str& identity, const str& reply_number, int security_flags,
                       const str& request_uri, const str& alert_by_url, int intercom, int redirection,
                       const list<str>& history_info, const str& subject, const str& call_center) = 0;
  virtual void if_ring_ice_ok(const str& call_id) = 0;
  virtual void if_ringing(const str& call_id, const str& progress, const str& uri, int security_flags) = 0;
  virtual void if_connected(const str& call_id, int security_flags, int ice_result) = 0;
  virtual void if_talkagain(const str& call_id, int security_flags) = 0;
  virtual void if_state(const str& call_id, const str& status_line) = 0;
  virtual void if_remote_party(const str& call_id, const str& remote, const str& number, const str& display,
                               int force, int on_behalf_of, int asserted, int alert_class) = 0;
  virtual void if_alert_info(const str& alert_uri, const str& info) = 0;
  virtual void if_incoming_call_info(const str& call_id, const str& answer_after, const str& cwi,
                                     const str& appearance_index) = 0;
  virtual void if_challenge(const str& identity, const str& realm, const str& user) = 0;
  virtual void reset_channel_text(const str& call_id) = 0;
  virtual void SipReportsEndOfIncomingCall(const str& call_id, const str& code, const str& reason,
                                           const str& accepted_by, int failure_code) = 0;
  virtual void set_fkey_dialog_state(const str& uri, const str& state) = 0;
  virtual void if_busy(const str& call_id, const str& reason, const str& detail) = 0;
  virtual void if_unreach(const str& call_id, const str& reason, const str& detail) = 0;
  virtual void if_call_failed(const str& call_id, const str& kind) = 0;
  virtual void if_early_media(const str& call_id) = 0;
  virtual void ring_or_early_media(const str& call_id, const str& ssrc) = 0;
  virtual void InterfaceCallProgress(const str& id, bool flag) = 0;

  // ---- Registration and provisioning ---------------------------------------
  virtual void If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                               const str& status_text) = 0;
  virtual void If_logoff(int identity, int arg) = 0;
  // The function key of the boss-admin line at uri, -1 when none.
  virtual int if_bossadmin_key(int identity, const str& uri) = 0;
  virtual void IfOcsBossAdminState(int key, int state) = 0;
  virtual void reset_identity_states(bool keep_no_auto_logoff) = 0;
  // Reloads the configuration after provisioning changed it.
  virtual void load_config() = 0;

  // ---- Hold, call actions, transfer ----------------------------------------
  virtual void if_hold(const str& call_id) = 0;
  virtual void if_call_changed(const str& call_id) = 0;
  virtual void if_call_finished(const str& call_id) = 0;
  virtual void if_hold_reject(const str& call_id, int code) = 0;
  virtual void InterfaceRetrieveRejected(const str& call_id, int code) = 0;
  virtual void if_transfer_done(const str& call_id, int flag) = 0;
  virtual void if_refer(const str& call_id, const str& request_uri, const str& local_party,
                        const str& target) = 0;
  virtual void if_set_channel_text(const str& call_id, const str& text) = 0;
  virtual void InterfaceWaitingOnNtp() = 0;
  // Forgets the contact record of the call's channel.
  virtual void drop_first_channel_contact(const str& call_id) = 0;

  // ---- In-dialog MESSAGE and NOTIFY ----------------------------------------
  // The peer's "talk" or "hold" event on the call.
  virtual void if_talk_hold_event(const str& call_id, const str& event) = 0;
  // A desktop text of the identity (index as decimal text), to show on the
  // call with that SIP Call-ID or keep for the identity.
  virtual void if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                  const str& body, const from_to_spec& from, const str& sip_call_id) = 0;
  // A text message to the address `to` (name-addr text) from `from_uri`.
  virtual void if_mwi_account(const str& to, const str& from_uri, const str& body) = 0;

  // ---- Screen and action URLs ----------------------------------------------
  virtual void show_message(const str& title, const str& text, int ms, int flag) = 0;
  virtual void send_action_url(const str& event, const str& text1, const str& text2, int flag) = 0;

  // ---- What the stack asks of the GUI --------------------------------------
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

// The installed handler, or the quiet stand-in; never null.
call_events* sip_call_events();
// Installs a handler (null returns to the stand-in). The handler must
// outlive its installation.
void sip_use_call_events(call_events* handler);

// Installs a handler for its own lifetime and puts back the one before.
class call_events_registration {
 public:
  explicit call_events_registration(call_events* handler);
  ~call_events_registration();
  call_events_registration(const call_events_registration&) = delete;
  call_events_registration& operator=(const call_events_registration&) = delete;

 private:
  call_events* handler_;
  call_events* previous_;
};
