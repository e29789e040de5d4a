#pragma once
// What the key actions ask of the components beside and above them (the
// screens and the minibrowser): each subscribes to gui_fkey_actions::events
// for its own lifetime. An event does nothing unless a subscriber
// overrides it.

#include "core/event_list.h"
#include "core/str.h"

class fkey_actions_events {
 public:
  virtual ~fkey_actions_events() = default;

  // Every identity logs off, unasked.
  virtual void logoff_all_requested();
  // The Confirm screen's question (its confirm_action), set before the
  // screen opens.
  virtual void confirm_requested(int action);
  // A pop-up message for `ms` milliseconds; a yes/no/abort question whose
  // answer goes to `action`.
  virtual void message_requested(const str& title, const str& text, int ms, int flag);
  virtual void decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                                  const str& action);
};

using fkey_actions_event_list = event_list<fkey_actions_events>;
