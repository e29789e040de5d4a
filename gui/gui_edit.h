#pragma once
// The GUI's side of its text entry and value editor: what the GUI does on
// the editor's events and how it answers the editor's questions (the keys,
// the dial plan, the screens). gui_object owns the component
// (gui_object::edit_component) subscribed to by one of these, and its
// text-entry and editor members forward to it.

#include "gui/edit/edit.h"

class gui_object;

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

  void last_keys(edit_key_pair& keys) override;
  void dial_plan(const str& number, str& planned, bool& send_now, str& identity) override;
  void guessed_number(const str& typed, str& shown) override;
  void dial_text(str& text) override;
  void inactivity_timer(timeout*& timer) override;
  void cursor_style(int& style) override;
  void pin_check(const str& typed, bool& right) override;
  void is_function_key(const str& key, bool& is_one) override;
  void function_key_pressed(const str& key, bool& used) override;
  void fkey_type(int key, str& type) override;
  void fkey_identity_text(int key, str& text) override;
  void dial_uri(const str& number, unsigned identity, str& uri) override;

 private:
  gui_object& gui_;
};
