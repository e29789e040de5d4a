#pragma once
// The GUI's side of its audio: the host through which gui_audio reads the
// settings, the calls and screens, presses keys, looks callers up in the
// phone book and talks to lid. gui_object owns one with the component on
// it (gui_object::audio_component) and its audio members forward to it.

#include "gui/audio/audio.h"

class gui_object;

class gui_audio_adapter : public gui_audio_host {
 public:
  explicit gui_audio_adapter(gui_object& gui) : gui_(gui) {}
  gui_audio_adapter(const gui_audio_adapter&) = delete;
  gui_audio_adapter& operator=(const gui_audio_adapter&) = delete;

  int current_identity() override;

  bool has_calls() override;
  int ringing_calls() override;
  bool ringing_call(audio_ringing_call& call) override;
  void mark_ring_delay_started() override;
  bool talking_call(audio_talking_call& call) override;
  bool handset_off_hook() override;
  int muted() override;
  bool multicast_screen() override;
  bool idle_screen() override;
  bool idle_or_non_call_screen() override;
  bool dialing() override;
  bool has_new_messages() override;
  void mwi_indication() override;
  void press_key(const str& key) override;

  str alert_info_uri() override;
  str alert_info_param() override;
  WebUri ringer_source_melody() override;
  bool phone_book_caller(const str& remote, str& group, str& category) override;

  void transmit_wireless_headset(const str& value) override;

  void show_ringtone_preview() override;
  void set_ringer_source_melody(const WebUri& uri) override;
  timeout& ring_timer() override;
  void screen_key(const str& key) override;

 private:
  gui_object& gui_;
};
