#pragma once
// The GUI's side of its identities: the host through which gui_identities
// reads the settings, the SIP stack's presence state and the screen.
// gui_object owns one with the component on it and its identity members
// forward to it.

#include "gui/identities/identities.h"

class gui_object;

class gui_identities_adapter : public gui_identities_host {
 public:
  explicit gui_identities_adapter(gui_object& gui) : gui_(gui) {}
  gui_identities_adapter(const gui_identities_adapter&) = delete;
  gui_identities_adapter& operator=(const gui_identities_adapter&) = delete;

  void store_value(sid::setting_name id, const str& value) override;
  str normalize_uri(const str& uri) override;
  int ocs_available(int n) override;
  str ocs_status_text(int n) override;
  str text_by_key(const char* key) override;
  void send_action_url(const str& event, const str& argument) override;
  void clear_temporary_credentials(int n) override;
  int edit_identity() override;
  void goto_best_state() override;
  bool ringing_shown() override;
  void redraw() override;
  void update_redirection_state() override;
  void identities_unregistered() override;
  bool dnd_allowed(int n) override;
  str identity_display_text(int n) override;
  void store_array_value(aid::array_setting_name id, int index, const str& value) override;
  void services_logoff(int n) override;
  int fkey_count() override;
  void remove_mwi(int index) override;
  void clear_call_lists() override;
  void clear_stored_call_lists() override;
  void request_store_to_flash(bool now) override;
  void start_logon_wizard() override;
  void redraw_all() override;
  list<std::pair<int, str>> ongoing_calls() override;
  void set_settings_sync_pending(int pending) override;
  void request_settings_reload() override;
  int load_config() override;
  bool guessing() override;
  void set_proxy_text(const str& text) override;
  void start_completion_request() override;
  bool edit_number_shown() override;
  void clear_guess_request() override;
  str dial_text() override;
  str edit_buffer() override;
  void set_dial_text(const str& text) override;
  bool challenge_may_prompt() override;
  void challenge_user(int index, const str& realm) override;
  void goto_best_state_quietly() override;
  void start_ntp_wait(int ms) override;
  void stop_ntp_wait() override;
  void subscribe_time_event() override;
  bool ntp_has_time() override;
  void set_ntp_unreachable(int unreachable) override;
  void show_message(int title_id, int text_id, int ms) override;
  void register_identity(int index) override;

 private:
  gui_object& gui_;
};
