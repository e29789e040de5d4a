#pragma once
// What the audio tells the components above it (the keys, the screens)
// and asks of the calls: each subscribes to gui_audio::events for its own
// lifetime. An event does nothing unless a subscriber overrides it; a
// question's answer stays as the audio set it (no calls, nothing rings)
// unless a subscriber fills it in.

#include "core/event_list.h"
#include "core/str.h"
#include "core/uri.h"

// The call that rings first, as the ringer choice reads it.
struct audio_ringing_call {
  bool found = false;  // a call rings
  int identity = 0;
  bool ring_delay_started = false;
  str remote;
  int ring_class = 0;  // the diversion class of the call (1..4 forwarded, 5 private line)
};

// The call whose progress tone plays (connected or on hold).
struct audio_talking_call {
  bool found = false;  // a call is connected or on hold
  int identity = 0;
  int failure_kind = 0;  // 1 ringback, 2 congestion, 3 dial tone, 4 busy
  bool on_hold = false;
};

// The calls' state the devices and tones follow.
struct audio_calls_state {
  bool has_calls = false;
  int ringing_calls = 0;
  bool handset_off_hook = false;
  int muted = 0;
};

// The incoming call's ringer sources: the Alert-Info URI and parameter and
// the melody a web page asked to preview.
struct audio_ringer_sources {
  str alert_info_uri;
  str alert_info_param;
  WebUri preview_melody;
};

// The caller's phone-book group and category.
struct audio_phone_book_caller {
  bool found = false;  // the caller is in the phone book
  str group;
  str category;
};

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

  // ---- Questions to the calls ----
  virtual void calls_state(audio_calls_state& /*state*/) {}
  virtual void ringing_call(audio_ringing_call& /*call*/) {}
  virtual void talking_call(audio_talking_call& /*call*/) {}
  virtual void ringer_sources(audio_ringer_sources& /*sources*/) {}
  virtual void phone_book_caller(const str& /*remote*/, audio_phone_book_caller& /*caller*/) {}
  // The ringing call's ring delay has started.
  virtual void ring_delay_started() {}
  // The melody a web page's preview plays (an empty URI clears it).
  virtual void preview_melody_set(const WebUri& /*uri*/) {}
};

using audio_event_list = event_list<audio_events>;
using audio_events_registration = event_subscription<audio_events>;
