#pragma once
// The GUI's part in the state machine's events: lid's steps, the audio's
// DTMF mode, the number entry, and the answers of the screens and the
// settings (the screens, the minibrowser's document and the answers of
// the calls, text entry and screens register on the stack; the call
// features answer for themselves).
// gui_object owns one subscribed to its machine (gui_object::state_machine)
// and its state-machine members forward to the machine.

#include "gui/state/state_machine.h"

class gui_object;

class gui_state_machine_reactions : public state_machine_events {
 public:
  explicit gui_state_machine_reactions(gui_object& gui) : gui_(gui) {}
  gui_state_machine_reactions(const gui_state_machine_reactions&) = delete;
  gui_state_machine_reactions& operator=(const gui_state_machine_reactions&) = delete;

  void state_step(gui_state s, const char* method) override;
  void local_dtmf_due() override;
  void dtmf_settings_due(bool on) override;
  void typed_texts_cleared() override;
  void fresh_channel_allocated() override;
  void idle_todos_due() override;
  void confirm_still_valid(bool& valid) override;
  void idle_offhook(bool& stays) override;

 private:
  gui_object& gui_;
};
