#pragma once
// The audio's answers to the key actions: the devices, the dual audio and
// the call's tone.

#include "fkeys/key_host.h"

class gui_audio;

class audio_key_answers final : public key_audio_host {
 public:
  // The audio outlives the answers.
  explicit audio_key_answers(gui_audio& audio) : audio_(audio) {}
  audio_key_answers(const audio_key_answers&) = delete;
  audio_key_answers& operator=(const audio_key_answers&) = delete;

  bool dual_audio() override;
  void set_dual_audio(bool on) override;
  int audio_device() override;
  bool mcpa_active() override;
  bool headset_inactive() override;
  void set_headset_inactive(bool inactive) override;
  bool audio_in_use() override;
  void toggle_headset() override;
  void toggle_speaker() override;
  void set_audio_device(int device) override;
  void set_speaker_dest(int route) override;
  void route_to_earpiece(bool dual) override;
  void replay_call_tone() override;

 private:
  gui_audio& audio_;
};
