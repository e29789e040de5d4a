#pragma once
// The call features' answers to the key actions: DND, the conference,
// transfer, deflection and the client matter code.

#include "fkeys/key_host.h"

class gui_call_features;
class gui_calls;

class features_key_answers final : public key_features_host {
 public:
  // Both outlive the answers.
  features_key_answers(gui_call_features& features, gui_calls& calls) : features_(features), calls_(calls) {}
  features_key_answers(const features_key_answers&) = delete;
  features_key_answers& operator=(const features_key_answers&) = delete;

  void toggle_dnd_all() override;
  void conference_cancel(const str& key, bool short_cancel) override;
  void clear_conference_flag() override;
  bool start_conference() override;
  str preset_transfer_target() override;
  void clear_preset_transfer_target() override;
  void blind_transfer(int id, const str& target) override;
  void set_safe_transfer(int id) override;
  void attended_transfer(int held, int id) override;
  void deflect_call(int id, const str& target) override;
  void cmc_for_active_call() override;
  void start_cmc_entry(int id) override;

 private:
  gui_call_features& features_;
  gui_calls& calls_;
};
