#pragma once
// The GUI's view of the 12 identities (numbered 1..12 here, indexed 0..11
// inside the SIP stack): whether each is configured, active, selectable or
// usable, their addresses, which identity an address belongs to, the
// registration events the SIP stack reports and the identity selection
// screen's lists. It owns the identities' records. It reads and writes the
// settings and reads the screen state machine it is handed; what it needs
// to know of the components above (the calls, do-not-disturb, the
// settings loaded) it asks as question events, and what they must do
// (redraw, the best state, the wizard, a message) it raises on `events`.
//
//   identities.cpp        the questions, addresses and registration events
//   identity_choices.cpp  the selection screen's lists
//   registration.cpp      registration reports, log-off, settings reloads,
//                         the completion server's configuration
//   side_events.cpp       a registration challenge, the wait for the time
//   settings_hooks.cpp    changed account settings, dial plans, the
//                         outgoing identity moved on
//   current_identity.cpp  the identity outgoing calls use

#include <utility>

#include "core/list.h"
#include "core/str.h"
#include "gui/base/services.h"
#include "gui/base/gui_records.h"
#include "gui/identities/identities_events.h"
#include "settings/setting_ids.h"

class gui_state_machine;

// The number entry as a completion server's answer finds it: whether
// numbers are guessed, the number shown and the number typed.
struct completion_entry {
  bool guessing = false;
  str shown;
  str typed;
};

class gui_identities {
 public:
  static constexpr int kIdentities = 12;
  // The function keys (the fkey settings 0..137) a log-off looks through.
  static constexpr int kFunctionKeys = 138;

  // The settings are read and written through `settings`; the screen is
  // read from `machine`; the last usable identity gone is told to the
  // phone's host, a log-off reaches the web services and the mailboxes
  // of `services`, an OCS identity's presence is its SIP registration's,
  // and the wait for the time ends on the network time client's answer.
  gui_identities(gui_settings_view& settings, gui_state_machine& machine, const gui_services& services)
      : settings_(settings),
        machine_(machine),
        phone_(services.host),
        sip_(services.sip),
        web_services_(services.web_services),
        mwi_(services.mwi),
        ntp_(services.ntp) {}
  gui_identities(const gui_identities&) = delete;
  gui_identities& operator=(const gui_identities&) = delete;

  // ---- The identities (identities.cpp); n is 1..12 ----
  bool identity_is_configured(int n);
  bool identity_is_active(int n);
  bool identity_is_selectable(int n);
  bool identity_is_usable(int n);
  bool identity_is_ocs(int n);
  bool identity_state_is(int index, reg_state value) const;
  // Some identity has a stored address and is registered.
  bool any_identity_usable() const;
  bool any_identity_configured();
  static bool touch_ocs_identity(int n);
  static bool touch_ocs_identity_for_edit(int n);
  int ocs_identity_state(int n);
  str ocs_identity_status_text(int n);
  str limited_function_text(int n);
  str stored_identity_address(int index) const;
  str identity_address(int n);
  str usable_identity_address();
  str identity_address_of_line(const str& text, int& n);
  // The identity 1..12 of an address, -1 when none.
  int identity_for_address(const str& address, bool strict);
  void select_identity_for_address(const str& address);
  void set_identity_display_text(int index, const str& text);
  // The idle text of identity 1..12: its idle text, real name or address,
  // the unconfigured text when it is not set up; empty outside 1..12.
  str identity_display_text(int n);
  void on_registration_state(const str& type, const str& state_word, const str& index_text, const str& address,
                             const str& status_text);
  void reset_identity_states(bool keep_no_auto_logoff);

  // ---- The selection screen (identity_choices.cpp) ----
  // The texts, numbers and icons of the selectable identities; the
  // position of the active one (active_line set to a chosen one when it
  // is not selectable), -1 when none can be chosen.
  int identity_choices(list<str>& texts, list<str>& numbers, list<str>& icons);
  // The name of a display-light mode (0..3; "invalid" else).
  static str display_light_mode_name(int mode);

  // ---- Registration reports and settings reloads (registration.cpp) ----
  void If_Registration(const str& kind, const str& state_word, const str& identity, const str& address,
                       const str& status_text);
  // Identity 0..11 logged off; the logon wizard starts when none is left
  // configured unless no_wizard.
  void If_logoff(int index, int no_wizard);
  // A reload now when no call exists (the result of load_settings_now),
  // else once the phone turns idle (0).
  int check_sync();
  int load_settings_now();
  void set_feature_event_refused(bool refused);
  // The completion server's configuration (heard while numbers are
  // guessed); a completion request that got no answer (a text not empty
  // replaces the shown number while it is the typed one).
  void if_proxy_config(const str& text, bool guessing);
  void if_completion_failed(const str& text, const completion_entry& entry);

  // ---- Side events (side_events.cpp) ----
  void if_challenge(const str& identity, const str& realm, const str& user);
  // A registration waits for the network time: a message once it did
  // not come in time (unless the time is known by then).
  void InterfaceWaitingOnNtp();
  void ntp_wait_timeout();
  void ntp_time_arrived();
  void set_importing_settings(bool on);

  // ---- Settings hooks (settings_hooks.cpp) ----
  // The account settings of identity 1..12 changed: it registers again.
  void on_identity_settings_changed(int line);
  // The dial plan of identity 1..12: its rules (user_dp_str) or its
  // expression (user_dp_exp); other settings are ignored.
  void set_identity_dialplan(int setting_id, int identity, const str& value);
  // Every identity's dial plan read again from the settings.
  void init_regex_dialplan();
  // Moves the outgoing identity to the previous (non-zero) or next usable
  // one (scroll_outgoing on, with a store).
  void switch_identity(int previous);

  // ---- The identity in use (current_identity.cpp) ----
  // The identity index 0..11 of outgoing_identity, else active_line; 0
  // when neither names one of 1..12.
  int current_identity();

  // ---- State ----
  identity_state identities[kIdentities];
  uri_normal_memo asked_address_normal;  // of the last address identity_for_address was asked
  // A registration event is awaited (cleared by every event).
  int registration_pending = 1;
  // The feature-event subscription was refused.
  int dfks_failed = 0;
  // Settings of a SIP request are being read.
  bool importing_settings = false;

  // What the identities tell the components above them.
  identities_event_list events;

 private:
  const str& memo_normal(uri_normal_memo& memo, const str& text);
  // The screens from which a challenge may open the credential prompt.
  bool challenge_may_prompt();

  gui_settings_view& settings_;
  gui_state_machine& machine_;
  gui_host& phone_;
  sip_interface& sip_;
  Dispatcher& web_services_;
  Mwi& mwi_;
  const ntp_client& ntp_;
};
