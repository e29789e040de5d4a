#pragma once
// The GUI's side of its phone book: the host through which gui_phonebook
// reads the identities, tells the XCAP client, renames memory contacts
// and reaches the channels of the remote parties. gui_object owns one with the component on it
// (gui_object::phonebook_component) and its phone-book members forward
// to it.

#include "gui/phonebook/phonebook.h"

class gui_object;

class gui_phonebook_adapter : public gui_phonebook_host {
 public:
  explicit gui_phonebook_adapter(gui_object& gui) : gui_(gui) {}
  gui_phonebook_adapter(const gui_phonebook_adapter&) = delete;
  gui_phonebook_adapter& operator=(const gui_phonebook_adapter&) = delete;


  str identity_display_text(int identity) override;
  str identity_address_of_line(const str& context, int& line) override;
  int identity_of_local_uri(const str& local_uri) override;
  str make_dial_uri(const str& number, int identity) override;


  void xcap_book_changed() override;
  void xcap_entry_deleted(const str& entry_id) override;

  presence_callback_fn presence_callback() override;
  ContactSearchCallback lookup_callback() override;
  remote_numbers_memo& remote_numbers() override;
  remote_numbers_memo& remote_numbers_before() override;
  lookup_candidate_memo& lookup_candidate_last() override;
  void clear_guesses() override;
  channel_iterator find_channel(line_status::call_state_e state) override;
  channel_iterator find_channel_by_id_text(const str& id) override;
  void show_message(const str& title, const str& text, int ms, int flag) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;
  void subscribe_presence_search(int identity, const str& uri, const str& query) override;
  void open_directory_results(ListContact& results, unsigned request_id) override;
  str& call_ticker() override;
  str remote_contact_uri_of(const line_status& channel) override;

  void set_edit_prompt(const tbook_prompt& prompt) override;
  str edit_answer() override;
  bool& edit_cancelled() override;
  str last_key() override;
  void clear_guess_numbers() override;
  bool xcap_active() override;

  str& dial_text() override;
  str& guess_result_text() override;
  str proxy_text() override;
  bool guess_request_pending() override;
  void start_completion_request(int delay_ms) override;
  void publish_proxy_config(const str& identity) override;
  void dial(int device, const str& number, const str& caller) override;
  channel_iterator find_channel_by_uri(const str& uri) override;
  str usable_identity_address() override;
  int audio_device_of_key(const str& key) override;

  timeout& inactivity_timer() override;
  bool has_channels() override;
  bool handle_audio_key(const str& key) override;
  int key_action_audio(const str& key) override;
  void key_action_off_hook(const str& key) override;
  bool is_function_key(const str& key) override;
  bool handle_fkey(const str& key, bool pressed) override;
  bool unhandled_key(const str& key) override;
  void set_confirm_action(int action) override;
  void start_inactivity_timeout(int ms) override;
  void clear_completion() override;
  void stop_completion_request() override;
  int& input_mode() override;
  str& edit_text() override;
  int& edit_cursor() override;
  int insert_typed_key(bool guess, str& identity_text, int no_repeat) override;
  void cycle_input_mode() override;
  void select_identity_for_address(const str& address) override;
  bool transfer_pending() override;
  void show_title_only(const str& title) override;

 private:
  gui_object& gui_;
};
