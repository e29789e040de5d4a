#pragma once
// What the identities tell the components above them (the screens, the
// action URLs, the call features, the number entry, the editor): each
// subscribes to gui_identities::events for its own lifetime. An event
// does nothing unless a subscriber overrides it.

#include <utility>

#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"

class identities_events {
 public:
  virtual ~identities_events() = default;

  // The action URL of a registration event ("reg_failed"; "log_on" with
  // the identity's index).
  virtual void action_url(const str& /*event*/, const str& /*argument*/) {}
  // Identity 1..12 was confirmed by its registrar (the Edit screen that
  // asks its credentials is done), and it is registered.
  virtual void identity_confirmed(int /*n*/) {}
  virtual void identity_registered() {}
  // The screen drawn again, in the next loop pass or at once.
  virtual void redraw(bool /*now*/) {}
  // The best state for the calls chosen again, keeping a screen the user
  // opened.
  virtual void best_state_wanted() {}
  // No identity is configured any more: the logon wizard starts.
  virtual void logon_wizard_wanted() {}
  // A registration challenge of identity 0..11 asks the user for the
  // credentials of `realm`.
  virtual void credentials_wanted(int /*index*/, const str& /*realm*/) {}
  // A message of two language texts shown for `ms`.
  virtual void message(int /*title_id*/, int /*text_id*/, int /*ms*/) {}
  // An identity logged off: the call lists are cleared, and their stored
  // copy too when `stored`.
  virtual void call_lists_cleared(bool /*stored*/) {}

  // A settings reload is held back until the calls end (or no longer),
  // and a reload is due.
  virtual void settings_sync_held(bool /*held*/) {}
  virtual void settings_reload_wanted() {}
  // The wait for the network time starts (for `ms`; the time-set event is
  // wanted) and ends; the time server could not be reached (or could).
  virtual void ntp_wait_started(int /*ms*/) {}
  virtual void time_event_wanted() {}
  virtual void ntp_wait_ended() {}
  virtual void ntp_server_unreachable(bool /*unreachable*/) {}
  // The completion server's configuration came (its request starts), its
  // request was answered, and its answer replaces the shown number.
  virtual void completion_server_configured(const str& /*text*/) {}
  virtual void completion_answered() {}
  virtual void dial_text_replaced(const str& /*text*/) {}

  // ---- Questions: an answer stays empty (false, 0) unless a subscriber gives it ----
  // Do-not-disturb allowed for identity 1..12 (its selection screen icon).
  virtual void dnd_allowed(int /*n*/, bool& /*allowed*/) {}
  // The ongoing calls (id, state name) a settings reload waits for.
  virtual void ongoing_calls(list<std::pair<int, str>>& /*calls*/) {}
  // The settings loaded again; `result` the loader's.
  virtual void config_load_wanted(int& /*result*/) {}
};

using identities_event_list = event_list<identities_events>;
using identities_events_registration = event_subscription<identities_events>;
