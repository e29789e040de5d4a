#pragma once
// The GUI's side of its phone book: the host through which gui_phonebook
// reads the identities' display texts, tells the XCAP client, and reaches
// the number entry, the keys and the screens. gui_object owns one with the
// component on it (gui_object::phonebook_component) and its phone-book
// members forward to it.

#include "gui/phonebook/phonebook.h"

class gui_object;

class gui_phonebook_adapter : public gui_phonebook_host {
 public:
  explicit gui_phonebook_adapter(gui_object& gui) : gui_(gui) {}
  gui_phonebook_adapter(const gui_phonebook_adapter&) = delete;
  gui_phonebook_adapter& operator=(const gui_phonebook_adapter&) = delete;

  str identity_display_text(int identity) override;
  int identity_of_local_uri(const str& local_uri) override;
  str make_dial_uri(const str& number, int identity) override;

  void xcap_book_changed() override;
  void xcap_entry_deleted(const str& entry_id) override;

  presence_callback_fn presence_callback() override;
  void clear_guesses() override;
  void show_message(const str& title, const str& text, int ms, int flag) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;
  void open_directory_results(ListContact& results, unsigned request_id) override;

  str last_key() override;
  void clear_guess_numbers() override;
  bool xcap_active() override;

  str& dial_text() override;
  str& guess_result_text() override;
  str proxy_text() override;
  bool guess_request_pending() override;
  void start_completion_request(int delay_ms) override;
  int audio_device_of_key(const str& key) override;

  timeout& inactivity_timer() override;
  int key_action_audio(const str& key) override;
  void key_action_off_hook(const str& key) override;
  bool is_function_key(const str& key) override;
  bool handle_fkey(const str& key, bool pressed) override;
  bool unhandled_key(const str& key) override;
  void set_confirm_action(int action) override;
  void start_inactivity_timeout(int ms) override;
  void clear_completion() override;
  void stop_completion_request() override;
  bool transfer_pending() override;

 private:
  gui_object& gui_;
};
