#pragma once
// The GUI's side of the state machine: the host through which
// gui_state_machine reaches the screens, the minibrowser, the calls and
// the settings. gui_object owns one with the machine on it
// (gui_object::state_machine) and its state-machine members forward to it.

#include "gui/state/state_machine.h"

class gui_object;

class gui_state_machine_adapter : public gui_state_machine_host {
 public:
  explicit gui_state_machine_adapter(gui_object& gui) : gui_(gui) {}
  gui_state_machine_adapter(const gui_state_machine_adapter&) = delete;
  gui_state_machine_adapter& operator=(const gui_state_machine_adapter&) = delete;

  // The table's rows on gui_object's handlers.
  static const gui_state_handlers* rows();

  void send_state_step(gui_state s, const char* method) override;
  bool unhandled_key(const str& key) override;
  bool handling_key() override;
  bool minibrowser_owns_screen() override;
  void mb_refresh() override;
  void mb_suspend() override;
  void display_on_minibrowser(bool full) override;
  bool display_disabled() override;
  void stop_selection_timers() override;
  void reset_selection_ticker() override;
  void reset_softkey_page() override;
  void restore_display_light() override;
  void update_local_dtmf() override;
  void send_dtmf_settings(bool on) override;
  bool has_channels() override;
  int multicast_active() override;
  void update_audio_state() override;
  bool has_channel(gui_call_kind a) override;
  bool has_channel(gui_call_kind a, gui_call_kind b) override;
  int talking_channels() override;
  int conference_active() override;
  void delete_closed_channels() override;
  int handset_off_hook() override;
  void terminate_all_channels() override;
  void clear_typed_texts() override;
  bool allocate_fresh_channel() override;
  void apply_preselection() override;
  bool confirm_still_valid() override;
  bool awaiting_transfer_target() override;
  void end_transfer() override;
  int cc_offered() override;
  int cc_waiting() override;
  str cc_remote_state() override;
  bool idle_offhook() override;
  void load_input_mode() override;
  bool editing_login_or_reset() override;
  gui_state edit_return_state() override;
  str auth_realm(int identity) override;
  void prompt_credentials(gui_state return_state, int identity, const str& realm) override;
  void todos_when_idle() override;
  int wizard_step() override;
  int volume_target() override;

 private:
  gui_object& gui_;
};
