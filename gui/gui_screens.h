#pragma once
// The GUI's side of its resting and setup screens: the host through which
// gui_screens reaches the calls, the call features, the function keys, the
// typed text, the dialling, the phone book and the documents. gui_object
// owns one with the component on it (gui_object::screens_component) and
// its idle, menu, settings and wizard members forward to it.

#include "gui/screens/screens.h"

class gui_object;

class gui_screens_adapter : public gui_screens_host {
 public:
  explicit gui_screens_adapter(gui_object& gui) : gui_(gui) {}
  gui_screens_adapter(const gui_screens_adapter&) = delete;
  gui_screens_adapter& operator=(const gui_screens_adapter&) = delete;

  bool editing_for_wizard() override;
  bool minibrowser_owns_screen() override;

  void close_idle_channels() override;
  void end_matter_code() override;

  void refresh_forwarding_states() override;
  str edit_buffer() override;

  bool is_function_key(const str& key) override;
  bool handle_fkey(const str& key) override;
  bool location_must_show() override;
  void dismiss_location() override;
  void register_identity(int n) override;
  void open_document(const str& url) override;
  void request_login(const str& context) override;

  void fixed_key_definition(const str& key, str& type, str& value) override;
  void clear_documents() override;
  void show_web_address() override;
  bool unhandled_key(const str& key) override;
  void edit_address_key(const str& key) override;
  void set_edit_buffer(const str& text) override;
  void set_edit_text(const str& text, int cursor) override;
  str pad_ip_address(const str& text) override;
  bool is_valid_host_address(const str& text) override;
  bool is_valid_netmask(const str& text) override;
  bool is_valid_ip_address(const str& text) override;

  void load_input_mode() override;
  bool monitor_state_due() override;
  void clear_monitored_key_dialogs() override;
  void open_monitored_call_channel() override;
  bool call_completion_pending() override;
  void call_completion_unsubscribe() override;
  bool document_takes_key() override;
  bool new_call_with_key(const str& key) override;

  int edit_cursor() override;
  list<int> idle_softkeys() override;
  void publish_presence(const str& activity, int index) override;
  void set_edit_cursor(int cursor) override;
  void clear_dial_guess() override;
  bool call_ringing() override;
  bool ringback_local_tone() override;
  void dial(int audio_device, const str& number, const str& local_address) override;
  bool fixed_key_is_configured(const str& key) override;
  bool outgoing_call_active() override;
  bool outgoing_call_remote(str& remote) override;
  void open_editor(const screen_edit& edit) override;
  void end_pin_entry(bool press_onhook) override;
  void drop_call_completion_offer() override;
  str call_completion_uri() override;
  void call_completion_subscribe(const str& target) override;
  void set_call_completion_subscribed() override;
  void close_outgoing_calls(int reason) override;
  void delete_shown_phonebook_entry() override;
  void end_conference(int reason) override;
  void update_keyboard_lock(bool unlock) override;
  bool ethernet_connected() override;
  bool call_completion_subscribed() override;
  bool call_completion_remote_idle() override;
  str format_remote_identity(const str& party) override;
  bool redirect_busy_active(int n) override;
  str redirect_busy_target(int n) override;
  bool redirect_timeout_active(int n) override;
  str redirect_timeout_target(int n) override;
  bool redirect_always_active(int n) override;
  str redirect_always_target(int n) override;
  bool dnd_allowed(int n) override;
  minibrowser::browser& browser() override;
  void refresh_document() override;
  void clear_remote_party() override;
  void push_web_call_closed() override;
  void clear_document_contexts() override;
  bool has_channels() override;
  void set_edit_choices(const setting_choice* choices, int count) override;
  void toggle_dnd() override;
  void handle_redirect_key() override;
  void start_new_pin_entry(bool flag) override;

 private:
  gui_object& gui_;
};
