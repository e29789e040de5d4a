#pragma once
// What KeyHandler's key actions ask of the GUI, answered from gui_object:
// its channels, screens, audio devices and call features.

#include "fkeys/key_host.h"

class gui_object;

class gui_key_host final : public key_host {
 public:
  explicit gui_key_host(gui_object& gui) : gui_(gui) {}

  list<call> calls() override;
  int ringing_call() override;
  screen current_screen() override;
  void goto_screen(screen s) override;
  void goto_best_state(bool force) override;
  bool setting_on(const char* name) override;
  str setting(const char* name) override;
  str identity_setting(const char* name, int index) override;
  void set_setting(const char* name, const str& value) override;

  void toggle_mic_mute() override;
  void toggle_ringer_mute() override;
  void clear_early_media_mute() override;
  bool dual_audio() override;
  void set_dual_audio(bool on) override;
  bool softkey_pressed() override;
  bool transfer_selection() override;
  void set_transfer_selection() override;
  int audio_device() override;
  bool handset_lifted() override;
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

  void toggle_dnd_all() override;
  void reject_ringing_call() override;
  void block_number(const str& name, const str& uri) override;
  void conference_cancel(const str& key, bool short_cancel) override;
  void connected_cancel() override;
  bool is_conference() override;
  void clear_conference_flag() override;
  void hold_all_calls() override;
  void hold_call(int id, bool private_hold) override;
  bool start_conference() override;
  void dial(const str& number, const str& label) override;
  void message_key(const str& key) override;
  void answer_call(int id) override;
  void hold_other_calls() override;
  bool apply_preselection() override;
  void clear_edit_buffer() override;
  bool allocate_offhook_call() override;
  void tidy_number_entry() override;
  void clear_calls(const list<unsigned>& ids) override;
  void hold_calls(const list<unsigned>& ids) override;
  void transfer_calls(int held, int id) override;

  str preset_transfer_target() override;
  void clear_preset_transfer_target() override;
  void blind_transfer(int id, const str& target) override;
  void set_transfer_call(int id) override;
  int transfer_call() override;
  void set_safe_transfer(int id) override;
  int holding_selection() override;
  void attended_transfer(int held, int id) override;
  void deflect_call(int id, const str& target) override;
  void cmc_for_active_call() override;
  int edit_number_enter() override;

  void start_cmc_entry(int id) override;
  void set_input_mode(int mode) override;
  void set_cursor_mode(int mode) override;
  void show_contact_list(int manager, const str& input_default, const str& sort, bool predict,
                         bool transfer) override;
  bool identity_is_ocs() override;
  void show_message(const str& title, const str& text, int ms) override;
  void open_contact_pool() override;
  void open_call_lists(int type, bool transfer) override;
  void open_addressbook(int mode) override;
  void open_tbook_entry(const str& name, const str& uri) override;
  void redirect(bool off) override;
  void park_call() override;
  void open_menu_page(int page) override;

  // A transfer of the call asks for private, no-diversion handling once.
  bool take_safe_transfer(int id);

 private:
  gui_object& gui_;
  list<int> safe_transfers_;
};
