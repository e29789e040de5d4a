#pragma once
// What the state machine tells the components above it around a state
// change, and what it asks them: each subscribes to
// gui_state_machine::events for its own lifetime. An event does nothing
// unless a subscriber overrides it; a question keeps the answer it is
// asked with (that of a phone without calls, features or settings).

#include "core/event_list.h"
#include "core/str.h"
#include "gui/state/gui_state.h"

class state_machine_events {
 public:
  virtual ~state_machine_events() = default;

  // A step of the machine ("enter", "leave", "display", "user_input"),
  // for lid.
  virtual void state_step(gui_state /*s*/, const char* /*method*/) {}
  // The state entered wants the local DTMF mode brought up to date, or
  // the DTMF settings sent (on: tones are detected).
  virtual void local_dtmf_due() {}
  virtual void dtmf_settings_due(bool /*on*/) {}
  // A fresh number entry: the typed texts are to be emptied, and once the
  // calls gave it a channel, the preselected identity applied.
  virtual void typed_texts_cleared() {}
  virtual void fresh_channel_allocated() {}
  // The best state goes to a home state other than Idle: the work kept
  // for an idle phone is due.
  virtual void idle_todos_due() {}

  // ---- Questions ----
  // A multicast plays; the conference flag is set (both asked with false).
  virtual void multicast_active(bool& /*active*/) {}
  virtual void conference_active(bool& /*active*/) {}
  // What the Confirm screen asks is still to be answered (asked with true).
  virtual void confirm_still_valid(bool& /*valid*/) {}
  // The call-completion party's state ("talking" ...; asked empty).
  virtual void cc_remote_state(str& /*state*/) {}
  // The handset off its hook stays on the idle screen (asked with false).
  virtual void idle_offhook(bool& /*stays*/) {}
};

using state_machine_event_list = event_list<state_machine_events>;
using state_machine_events_registration = event_subscription<state_machine_events>;
