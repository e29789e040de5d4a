#pragma once
// What the call features tell the components above and beside them (the
// action URLs, the minibrowser's messages and documents): each subscribes
// to gui_call_features::events for its own lifetime. An event does nothing
// unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"

class call_features_events {
 public:
  virtual ~call_features_events() = default;

  // The action URL of an event ("dnd_on", "transfer", "missed" ...), of a
  // call when `call_id` is set.
  virtual void action_url(const str& event, const str& call_id);
  // A message shows for `ms` (flag: as the minibrowser's messages take it).
  virtual void message_shown(const str& title, const str& text, int ms, int flag);

  // Multicast paging: the Multicast screen's document with its text of the
  // streams opens, closes, or its streams changed while some still run.
  virtual void multicast_page_opened();
  virtual void multicast_page_closed();
  virtual void multicast_streams_changed();
};

using call_features_event_list = event_list<call_features_events>;
using call_features_events_registration = event_subscription<call_features_events>;
