#pragma once
// What the text entry and the editor tell the components above them (the
// keys, the calls, the number entry, the PIN and client-matter-code
// entry): each subscribes to gui_edit::events for its own lifetime. An
// event does nothing unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"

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
};

using edit_event_list = event_list<edit_events>;
using edit_events_registration = event_subscription<edit_events>;
