#pragma once
// The GUI's side of the state machine: the host through which
// gui_state_machine reaches lid, the audio, the call features, the number
// entry and the settings (the screens, the minibrowser's document and the
// answers of the calls, text entry and screens register on the stack).
// gui_object owns one with the machine on it (gui_object::state_machine)
// and its state-machine members forward to it.

#include "gui/state/state_machine.h"

class gui_object;

class gui_state_machine_adapter : public gui_state_machine_host {
 public:
  explicit gui_state_machine_adapter(gui_object& gui) : gui_(gui) {}
  gui_state_machine_adapter(const gui_state_machine_adapter&) = delete;
  gui_state_machine_adapter& operator=(const gui_state_machine_adapter&) = delete;

  void send_state_step(gui_state s, const char* method) override;
  void update_local_dtmf() override;
  void send_dtmf_settings(bool on) override;
  int multicast_active() override;
  int conference_active() override;
  void clear_typed_texts() override;
  void apply_preselection() override;
  bool confirm_still_valid() override;
  str cc_remote_state() override;
  bool idle_offhook() override;
  void todos_when_idle() override;

 private:
  gui_object& gui_;
};
