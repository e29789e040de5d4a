#pragma once
// What the text entry and the editor tell the components above them (the
// keys, the calls, the number entry, the PIN and client-matter-code
// entry), and what they ask of them (the keys, the dial plan, the key
// actions): each subscribes to gui_edit::events for its own lifetime. An
// event does nothing unless a subscriber overrides it; a question keeps
// the answer it is asked with unless a subscriber gives one.

#include "core/event_list.h"
#include "core/str.h"
#include "gui/base/gui_records.h"

class timeout;

// The last two key events as the multi-tap repeat rule compares them.
struct edit_key_pair {
  str key;
  gui_time pressed;
  gui_time event;
  str previous_key;
  gui_time previous_pressed;
  gui_time previous_event;
};

class edit_events {
 public:
  virtual ~edit_events() = default;

  // A multi-tap repeat takes back the character before the cursor, as the
  // F_BACK key does.
  virtual void multitap_back() {}
  // The editor was left unused until its idle time ran out: the closed
  // calls go (the best state follows).
  virtual void left_unused() {}
  // The Edit screen was left: a PIN editor opened on it is closed.
  virtual void pin_editor_left() {}
  // A client matter code was typed, and the code entry ended (typed or
  // cancelled).
  virtual void cmc_code_entered(const str& /*code*/) {}
  virtual void cmc_entry_ended() {}
  // A credential prompt opens over the number entry, which stops waiting
  // for more digits.
  virtual void number_entry_interrupted() {}
  // The typed text as the number entry shows and dials it.
  virtual void dial_text_changed(const str& /*text*/) {}
  // The cursor's style (1 the letter just typed, 2 the bar), and the
  // second after which a letter's style goes back, started or stopped.
  virtual void cursor_style_changed(int /*style*/) {}
  virtual void cursor_style_timer_started() {}
  virtual void cursor_style_timer_stopped() {}

  // ---- Questions ----
  // The last two key events (asked empty).
  virtual void last_keys(edit_key_pair& /*keys*/) {}
  // The dial plan on the typed number: the text to dial (asked with the
  // number), whether to dial it now and with which identity.
  virtual void dial_plan(const str& /*number*/, str& /*planned*/, bool& /*send_now*/, str& /*identity*/) {}
  // The typed text as the number guessing completes it (asked with the
  // text), and the text the number entry shows and dials (asked empty).
  virtual void guessed_number(const str& /*typed*/, str& /*shown*/) {}
  virtual void dial_text(str& /*text*/) {}
  // The screens' inactivity timer (asked with the editor's own), and the
  // cursor's style (asked with 2, the bar).
  virtual void inactivity_timer(timeout*& /*timer*/) {}
  virtual void cursor_style(int& /*style*/) {}
  // Whether the typed PIN is right (asked with false).
  virtual void pin_check(const str& /*typed*/, bool& /*right*/) {}
  // A function key the editor hands on: whether the key is one (asked
  // with false), and whether its action used it (asked with false).
  virtual void is_function_key(const str& /*key*/, bool& /*is_one*/) {}
  virtual void function_key_pressed(const str& /*key*/, bool& /*used*/) {}
  // Function key `key`'s type and identity text (asked empty), and a typed
  // number as the dial URI of identity index `identity`, tel: stripped
  // (asked with the number).
  virtual void fkey_type(int /*key*/, str& /*type*/) {}
  virtual void fkey_identity_text(int /*key*/, str& /*text*/) {}
  virtual void dial_uri(const str& /*number*/, unsigned /*identity*/, str& /*uri*/) {}
};

using edit_event_list = event_list<edit_events>;
using edit_events_registration = event_subscription<edit_events>;
