#pragma once
// The GUI's side of its audio: the host through which gui_audio reads the
// calls and looks callers up in the phone book, and what the GUI does on
// the audio's events. gui_object owns both with the component
// (gui_object::audio_component) and its audio members forward to it.

#include "gui/audio/audio.h"

class gui_object;

class gui_audio_adapter : public gui_audio_host {
 public:
  explicit gui_audio_adapter(gui_object& gui) : gui_(gui) {}
  gui_audio_adapter(const gui_audio_adapter&) = delete;
  gui_audio_adapter& operator=(const gui_audio_adapter&) = delete;

  bool has_calls() override;
  int ringing_calls() override;
  bool ringing_call(audio_ringing_call& call) override;
  void mark_ring_delay_started() override;
  bool talking_call(audio_talking_call& call) override;
  bool handset_off_hook() override;
  int muted() override;

  str alert_info_uri() override;
  str alert_info_param() override;
  WebUri ringer_source_melody() override;
  bool phone_book_caller(const str& remote, str& group, str& category) override;

  void set_ringer_source_melody(const WebUri& uri) override;
  timeout& ring_timer() override;

 private:
  gui_object& gui_;
};

// The keys and screens' part in the audio's events, until they subscribe
// themselves.
class gui_audio_reactions : public audio_events {
 public:
  explicit gui_audio_reactions(gui_object& gui) : gui_(gui) {}
  void headset_key(const str& key) override;
  void headset_toggled_when_idle() override;
  void ringer_preview_started() override;
  void ringer_preview_ended() override;

 private:
  gui_object& gui_;
};
