#pragma once
// The calls' answers to the key actions: the channels, their mute and
// hold, dialling and the transfer marks.

#include "fkeys/key_host.h"

class CallControl;
class gui_audio;
class gui_calls;
class gui_identities;

class calls_key_answers final : public key_calls_host {
 public:
  // All outlive the answers.
  calls_key_answers(gui_calls& calls, gui_identities& identities, gui_audio& audio, CallControl& call_control)
      : calls_(calls), identities_(identities), audio_(audio), call_control_(call_control) {}
  calls_key_answers(const calls_key_answers&) = delete;
  calls_key_answers& operator=(const calls_key_answers&) = delete;

  list<call> calls() override;
  int ringing_call() override;
  void toggle_mic_mute() override;
  void toggle_ringer_mute() override;
  void clear_early_media_mute() override;
  bool transfer_selection() override;
  void set_transfer_selection() override;
  bool handset_lifted() override;
  void reject_ringing_call() override;
  void connected_cancel() override;
  void hold_all_calls() override;
  void hold_call(int id, bool private_hold) override;
  void dial(const str& number, const str& label) override;
  void answer_call(int id) override;
  void hold_other_calls() override;
  bool apply_preselection() override;
  bool allocate_offhook_call() override;
  void clear_calls(const list<unsigned>& ids) override;
  void hold_calls(const list<unsigned>& ids) override;
  void transfer_calls(int held, int id) override;
  void set_transfer_call(int id) override;
  int transfer_call() override;
  int holding_selection() override;

 private:
  gui_calls& calls_;
  gui_identities& identities_;
  gui_audio& audio_;
  CallControl& call_control_;
};
