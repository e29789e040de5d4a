#pragma once
// Small records of the GUI's state, shared by gui_object and its components.

#include <cstdint>
#include <span>

#include "core/list.h"
#include "core/str.h"
#include "gui/state/reg_state.h"

// A time on the monotonic clock as seconds and microseconds.
struct gui_time {
  int64_t secs = 0;
  int64_t usecs = 0;

  static gui_time now();
  bool earlier_than(const gui_time& o) const { return secs < o.secs || (secs == o.secs && usecs < o.usecs); }
  // Milliseconds from `since` to this time.
  int64_t ms_since(const gui_time& since) const { return (secs - since.secs) * 1000 + (usecs - since.usecs) / 1000; }
};

// One soft-key id's entry: the label shown, the key name a press gives
// ("F_OK"), a blink flag and the redraw word set for the ids 93 to 96.
struct softkey_label {
  str label;
  str key_name;
  int blink = 0;
  int redraw = 0;
};

// A text and its normal form (gui_object::normalize_uri), kept so that a
// look-up asked the same text again does not parse it again.
struct uri_normal_memo {
  bool valid = false;
  str text;  // a copy of its own, not a view into a message
  str normal;
};

// The GUI's view of one identity.
struct identity_state {
  reg_state registration_state = reg_state::empty;
  str status_text;         // the registrar's reason text of the last event
  list<str> number_rules;  // number-normalisation rules (regex substitutions)
  str dialplan_expression; // the identity's dial-plan expression text
  str phone_context;
  str desktop_type;  // content type, content and sender line of a text
  str desktop_text;  // the SIP stack delivered for the idle screen
  str desktop_from;
  str display_text;  // the address of the XML idle screen (user_xml_screen_url)
  str fetched_text;  // the screen fetched from it; cleared when the address changes
  int fetched_text_changed = 0;
  // The fetch of the idle screen: on its way, failures in a row, the time
  // (clock ms) before which it is not asked again, requests made.
  bool idle_screen_pending = false;
  int idle_screen_failures = 0;
  int64_t idle_screen_retry_at = 0;
  int idle_screen_requests = 0;
  list<str> idle_lines;
  list<str> idle_extra_lines;
  int missed_calls = 0;
  bool no_auto_logoff = false;
  str address;  // the address of record as the registrar reported it
  // The normal forms of `address` and of the address composed from the
  // identity's user name and host, for identity_for_address.
  uri_normal_memo address_normal;
  uri_normal_memo composed_normal;

  // State empty and the status, rules, context and counter emptied; the rest
  // keeps its values.
  void reset() {
    registration_state = reg_state::empty;
    status_text.clear();
    number_rules.clear();
    dialplan_expression.clear();
    phone_context.clear();
    missed_calls = 0;
  }
};

// The identities' states as the identities component holds them (identity
// n at index n - 1), handed to the components above it to read.
using identity_states = std::span<const identity_state>;

// Whether identity n (1 to the count) is registered.
inline bool identity_registered(identity_states states, int n) {
  return n >= 1 && n <= static_cast<int>(states.size()) && states[n - 1].registration_state == reg_state::registered;
}

// A pending directory look-up of a number.
struct request_info {
  int channel_id = 0;
  str number;
};
