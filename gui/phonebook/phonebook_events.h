#pragma once
// What the phone book tells and asks the components beside and above it
// (the XCAP client, the number entry's completion and guesses, the dial URIs, the function
// keys, the key actions, the call features, the Confirm screen, the
// minibrowser's messages): each subscribes to
// gui_phonebook::events for its own lifetime. An event does nothing unless
// a subscriber overrides it; a question left unanswered keeps the value it
// was asked with.

#include "core/event_list.h"
#include "core/str.h"

class phonebook_events {
 public:
  virtual ~phonebook_events() = default;

  // ---- The XCAP client ----
  // The book changed (its store is asked to write it), and an entry with
  // this XCAP id went from it.
  virtual void book_changed() {}
  virtual void entry_deleted(const str& /*entry_id*/) {}

  // ---- The number entry's completion and guesses ----
  // A search typed on the book's screen: with `suggest` the completion
  // service's answer may become the dial text (`suggested`), else the
  // typed text may ask the service.
  virtual void search_typed(const str& /*text*/, bool /*suggest*/, bool& /*suggested*/) {}
  // The number entry's dial text set (empty: cleared).
  virtual void dial_text_set(const str& /*text*/) {}
  // The completion service's answer, proxy and pending mark dropped, and
  // its delayed request stopped.
  virtual void completion_reset() {}
  virtual void completion_stopped() {}
  // The number entry's guesses dropped (all, or the numbers only).
  virtual void guesses_dropped() {}
  virtual void guess_numbers_dropped() {}
  // A number as the dial URI of identity index `identity` (anything else:
  // the current identity).
  virtual void dial_uri(const str& /*number*/, unsigned /*identity*/, bool /*plus*/, bool /*strip_tel*/,
                        bool /*rewrite*/, str& /*uri*/) {}

  // ---- Keys and calls ----
  // The last key pressed.
  virtual void last_key(str& /*key*/) {}
  // Whether a key is a function key, and one pressed (its action runs).
  virtual void function_key(const str& /*key*/, bool& /*is_function_key*/) {}
  virtual void function_key_pressed(const str& /*key*/, bool& /*handled*/) {}
  // A key the book's screens leave to the generic action.
  virtual void key_left(const str& /*key*/, bool& /*handled*/) {}
  // Whether a transfer waits for its target.
  virtual void transfer_pending(bool& /*pending*/) {}
  // The key actions' part of a hook or audio key: 0 taken by switching the
  // audio, 1 by ending the calls, 2 left to the screen; and going off hook
  // on the key's device.
  virtual void audio_key(const str& /*key*/, int& /*taken*/) {}
  virtual void off_hook_key(const str& /*key*/) {}

  // The Confirm screen's question (3: delete the entry), set before the
  // screen opens.
  virtual void confirm_requested(int /*action*/) {}

  // A message shown over the screen for `ms` (0: until closed).
  virtual void show_message(const str& /*title*/, const str& /*text*/, int /*ms*/) {}
};

using phonebook_event_list = event_list<phonebook_events>;
using phonebook_events_registration = event_subscription<phonebook_events>;
