#pragma once
// What the dialling tells and asks the components beside and above it (the
// phone book, the function keys and their actions, the call features, the
// minibrowser's documents and messages): each subscribes to gui_dialing::events for its
// own lifetime. An event does nothing unless a subscriber overrides it; a
// question left unanswered keeps the value it was asked with.

#include "core/event_list.h"
#include "core/str.h"
#include "gui/base/monitor_state.h"

// A function key as the number entry sees it.
struct dialing_key {
  // A function key (a P or EK key, or a named one such as F_CONFERENCE),
  // its index (-1 for a named key) and whether the index is one of the
  // configured keys'.
  bool function_key = false;
  int index = -1;
  bool configured = false;
  // Of a configured key: its type ("line", "mult", "button", "blf" …), its
  // value, the number of its identity, whether that identity's line is
  // seized and the key's shared-appearance state.
  str type;
  str value;
  int identity_number = 0;
  bool line_seized = false;
  monitor_state appearance = monitor_state::idle;
};

class dialing_events {
 public:
  virtual ~dialing_events() = default;

  // The directory asked for the typed text (`kind` 0 predicts, 1 looks
  // up); the answers come later as a list to choose from.
  virtual void number_lookup(const str& /*text*/, int /*kind*/) {}
  // The phone book's guess of the typed text (with `next`, the one after
  // `shown`) as "name <number>", and where the typed text is in it; the
  // guess stays empty without one.
  virtual void book_guess(const str& /*typed*/, const str& /*shown*/, bool /*next*/, str& /*guess*/,
                          int& /*offset*/) {}
  // A function key by its name, and a configured key by its index.
  virtual void key_named(const str& /*key*/, dialing_key& /*key_facts*/) {}
  virtual void key_at(int /*index*/, dialing_key& /*key_facts*/) {}
  // A function key pressed during number entry: its action runs (`handled`
  // false leaves it to the generic action).
  virtual void function_key_pressed(const str& /*key*/, bool& /*handled*/) {}
  // A cursor key with nothing typed picks the audio device.
  virtual void audio_key(const str& /*key*/) {}
  // The entry was given up: a pending conference is finished.
  virtual void entry_given_up() {}
  // A "button" key's call was given up: the key's server is told with the
  // record and the identity (index 0..11).
  virtual void button_call_abandoned(int /*record*/, int /*identity_index*/) {}
  // A call was placed with call completion on: the completion service is
  // subscribed for its URI.
  virtual void completion_wanted(const str& /*uri*/) {}
  // Whether a minibrowser document has the screen.
  virtual void document_shown(bool& /*shown*/) {}
  // A message shown over the screen (its id comes back), and one closed.
  virtual void show_message(const str& /*title*/, const str& /*text*/, int& /*id*/) {}
  virtual void close_message(int /*id*/) {}
};

using dialing_event_list = event_list<dialing_events>;
using dialing_events_registration = event_subscription<dialing_events>;
