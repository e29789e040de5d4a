#pragma once
// The state machine's questions answered for a phone without calls (the
// calls' and the text entry's own answers default to none): nothing
// typed, no conference; a fake that needs more overrides what it needs.

#include "gui/state/state_machine.h"

class quiet_machine_host : public gui_state_machine_host {
 public:
  void send_state_step(gui_state, const char*) override {}
  void update_local_dtmf() override {}
  void send_dtmf_settings(bool) override {}
  int multicast_active() override { return 0; }
  int conference_active() override { return 0; }
  void clear_typed_texts() override {}
  void apply_preselection() override {}
  bool confirm_still_valid() override { return true; }
  str cc_remote_state() override { return str(); }
  bool idle_offhook() override { return false; }
  void todos_when_idle() override {}
};
