#pragma once
// What the audio tells the components above it (the keys, the screens):
// each subscribes to gui_audio::events for its own lifetime. An event does
// nothing unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"

class audio_events {
 public:
  virtual ~audio_events() = default;

  // The wireless headset's hook button, as a key press ("HEADSET_OFFHOOK",
  // "HEADSET_ONHOOK").
  virtual void headset_key(const str& /*key*/) {}
  // The headset was switched on or off on an idle phone with no audio in
  // use: the waiting messages' tone may sound.
  virtual void headset_toggled_when_idle() {}
  // The web pages' ringer preview starts (the Ringtone screen shows it)
  // and, five seconds later, ends (the screen gets CANCEL).
  virtual void ringer_preview_started() {}
  virtual void ringer_preview_ended() {}
};

using audio_event_list = event_list<audio_events>;
using audio_events_registration = event_subscription<audio_events>;
