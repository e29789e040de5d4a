#pragma once
// What the calls tell the components above them (the pushed web view, the
// action URLs): each subscribes to gui_calls::events for its own lifetime.
// An event does nothing unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"

class calls_events {
 public:
  virtual ~calls_events() = default;

  // A call's state for the pushed web view ("RING", "CONNECTED", "BUSY",
  // "FREE", "FINISHED" or "CLOSED"), with its text and pictures.
  virtual void call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                           const str& ring_picture);
  // A call's action-URL event ("incoming_call", "connected", "missed",
  // "disconnected").
  virtual void call_action(const str& event, const str& call_id);
  // The park sent earlier is done: its message shows on the end screen.
  virtual void park_ended();
};

using calls_event_list = event_list<calls_events>;
using calls_events_registration = event_subscription<calls_events>;
