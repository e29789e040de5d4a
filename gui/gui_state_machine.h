#pragma once
// The GUI's part in the state machine's events: lid's steps, sent through
// gui_object::send_state_step, which tests watch. The components answer
// the rest themselves, on the events or the screen stack.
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

 private:
  gui_object& gui_;
};
