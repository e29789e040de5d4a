#pragma once
// The GUI's side of its text entry and value editor: the host through
// which gui_edit reads the settings and the keys, asks the state machine
// and the dial plan. gui_object owns one with the component on it
// (gui_object::edit_component) and its text-entry and editor members
// forward to it.

#include "gui/edit/edit.h"

class gui_object;

class gui_edit_adapter : public gui_edit_host {
 public:
  explicit gui_edit_adapter(gui_object& gui) : gui_(gui) {}
  gui_edit_adapter(const gui_edit_adapter&) = delete;
  gui_edit_adapter& operator=(const gui_edit_adapter&) = delete;

  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;

  edit_key_pair last_keys() override;
  void back_key() override;
  gui_state state() override;
  bool is_idle_state() override;
  int current_identity_number() override;
  list<str> number_rules(int identity) override;
  str evaluate_dialplan(const str& number, bool& send_now, str& identity) override;
  str guess_number(const str& typed, bool guessing) override;
  bool guessing() override;
  str dial_text() override;
  void set_dial_text(const str& text) override;

 private:
  gui_object& gui_;
};
