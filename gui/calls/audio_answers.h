#pragma once
// The calls' answers to the audio's questions (their state, the ringing
// and the talking call, the ringer's sources) and their part in its
// notifications, subscribed for the subscriber's lifetime.

#include "gui/audio/audio_events.h"

class gui_calls;

class calls_audio_answers final : public audio_events {
 public:
  // Both outlive the subscriber.
  calls_audio_answers(gui_calls& calls, audio_event_list& events) : calls_(calls), registration_(events, *this) {}
  calls_audio_answers(const calls_audio_answers&) = delete;
  calls_audio_answers& operator=(const calls_audio_answers&) = delete;

  void calls_state(audio_calls_state& state) override;
  void ringing_call(audio_ringing_call& call) override;
  void talking_call(audio_talking_call& call) override;
  void ringer_sources(audio_ringer_sources& sources) override;
  void ring_delay_started() override;
  void preview_melody_set(const WebUri& uri) override;

 private:
  gui_calls& calls_;
  audio_events_registration registration_;
};
