#pragma once
// The GUI's side of its dialling: the host through which gui_dialing reads
// the keys and the phone book, plays the secondary dial tone, dials and
// asks the completion service. gui_object owns one with the component
// on it (gui_object::dialing_component) and its dial-plan and completion
// members forward to it.

#include "gui/dialing/dialing.h"

class gui_object;

class gui_dialing_adapter : public gui_dialing_host {
 public:
  explicit gui_dialing_adapter(gui_object& gui) : gui_(gui) {}
  gui_dialing_adapter(const gui_dialing_adapter&) = delete;
  gui_dialing_adapter& operator=(const gui_dialing_adapter&) = delete;

  void second_dial_tone() override;
  void auto_dial() override;
  bool contact_list_open() override;

  bool web_client_ready() override;
  void send_completion_request(const WebUri& uri, int timeout_ms) override;
  void send_number_guessing(const str& typed) override;

  void cancel_number_entry() override;
  str guess_number(const str& typed, bool guessing) override;
  void notify_number_entry() override;
  void show_number_entry() override;
  void request_number_lookup(const str& text, int kind) override;
  str call_list_guess(const str& current, const str& typed, bool next) override;
  const list<tbook_entry>& tbook_entries() override;
  int tbook_entry_kind(const tbook_entry& entry) override;
  str tbook_display_name(const tbook_entry& entry) override;
  void send_proxy_config_publish() override;

  int softkey_for_key_action(const str& action) override;
  void draw_call_screen(const str& title, const str& number, const str& hint, const str& name, const int keys[4],
                        int line_mode) override;
  void dial_number(const str& key, const str& number) override;
  bool number_entry_key(const str& key) override;
  void finish_pending_conference() override;
  void connect_ringing_call() override;
  void update_audio_after_key(const str& key) override;
  bool is_function_key(const str& key) override;
  int parse_fkey_index(const str& key) override;
  int fkey_count() override;
  bool handle_fkey(const str& key) override;
  str fkey_type(int index) override;
  bool line_seized(int index) override;
  int appearance_state(int index) override;
  bool allocate_call_channel() override;
  void resend_offhook_call(const str& number) override;

  void add_call_list_entry(int type, const ContactId& contact, const str& local_address) override;
  void call_completion_subscribe(const str& uri) override;
  void start_outgoing_call(const str& call_id, const str& uri, const str& kind, int emergency) override;
  void show_message(const str& title, const str& text) override;
  int message_id() override;
  void close_message(int id) override;
  void request_reboot() override;
  void register_identities(bool retry_list) override;
  str fkey_value(int index) override;
  int fkey_identity_number(int index) override;
  void send_button_event(int record, int identity_index, int flag) override;

 private:
  gui_object& gui_;
};
