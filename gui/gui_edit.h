#pragma once
// The GUI's side of its text entry and value editor: the host through
// which gui_edit reads the keys and asks the dial plan and the screens,
// and what the GUI does on the editor's events. gui_object owns both with
// the component (gui_object::edit_component) and its text-entry and
// editor members forward to it.

#include "gui/edit/edit.h"

class gui_object;

class gui_edit_adapter : public gui_edit_host {
 public:
  explicit gui_edit_adapter(gui_object& gui) : gui_(gui) {}
  gui_edit_adapter(const gui_edit_adapter&) = delete;
  gui_edit_adapter& operator=(const gui_edit_adapter&) = delete;


  edit_key_pair last_keys() override;
  str evaluate_dialplan(const str& number, bool& send_now, str& identity) override;
  str guess_number(const str& typed, bool guessing) override;
  bool guessing() override;
  str dial_text() override;

  timeout& inactivity_timer() override;
  int cursor_style() override;
  bool pin_entered(const str& typed) override;
  int read_count_file(const char* path) override;
  void write_count_file(const char* path, int n) override;
  bool is_function_key(const str& key) override;
  bool handle_fkey(const str& key, bool pressed) override;
  str fkey_type(int key) override;
  str fkey_identity_text(int key) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;


 private:
  gui_object& gui_;
};

// The keys', calls', number entry's and PIN entry's part in the editor's
// events, until they subscribe themselves.
class gui_edit_reactions : public edit_events {
 public:
  explicit gui_edit_reactions(gui_object& gui) : gui_(gui) {}
  void multitap_back() override;
  void left_unused() override;
  void pin_editor_left() override;
  void cmc_code_entered(const str& code) override;
  void cmc_entry_ended() override;
  void number_entry_interrupted() override;
  void dial_text_changed(const str& text) override;
  void cursor_style_changed(int style) override;
  void cursor_style_timer_started() override;
  void cursor_style_timer_stopped() override;

 private:
  gui_object& gui_;
};
