#pragma once
// What the display asks of the components above it and tells them, with
// the records of its questions.

#include "core/event_list.h"
#include "core/str.h"

// The typed text with its cursor, and the dialled number with the shift of
// the cursor over a shown guess.
struct display_typed_text {
  str edit_text;
  int edit_cursor = 0;
  str dial_text;
  int guess_offset = 0;
};

// What the display asks of the components above it and tells them. A
// question's answer stays as the display set it (nothing typed, no call,
// no dialog) unless a subscriber fills it in.
class display_events {
 public:
  virtual ~display_events() = default;
  // The start-up picture is to be drawn on the canvas (lid's display was
  // cleared).
  virtual void draw_startup_image() {}
  // The padlock of a locked keyboard is to be drawn on a call screen.
  virtual void draw_lock_icon() {}
  // The digits typed during a call are dropped: the Connected screen shows
  // a line of its own.
  virtual void typed_text_dropped() {}
  // The remotely controlled key records are to be set back to their reset
  // values under the key names "1", "2", ...
  virtual void remote_keys_reset() {}

  // ---- Questions ----
  // The connected call's recording flag; `found` stays false without a
  // connected call.
  virtual void connected_call_recording(bool& /*found*/, int& /*recording*/) {}
  virtual void typed_text(display_typed_text& /*typed*/) {}
  // What the idle screen's key actions read.
  virtual void has_dialogs(bool& /*has*/) {}
  virtual void call_completion_offered(bool& /*offered*/) {}
  virtual void call_count(int& /*count*/) {}
  // Always-on redirection of the current identity.
  virtual void redirect_always_active(bool& /*active*/) {}
  // The audio device (0 loudspeaker) and whether the loudspeaker is forced on.
  virtual void audio_device(int& /*device*/, bool& /*speaker_forced*/) {}
  // The minibrowser shows a document of its own.
  virtual void minibrowser_owns_screen(bool& /*owns*/) {}
};

using display_event_list = event_list<display_events>;
using display_events_registration = event_subscription<display_events>;
