#pragma once
// The text entry's questions answered for a component test that types
// into a real edit buffer and never opens the Edit screen: no dial plan,
// no keys handed on.

#include "Common/eventloop/timer.h"
#include "gui/edit/edit.h"

class quiet_edit_host : public gui_edit_host {
 public:
  edit_key_pair last_keys() override { return {}; }
  str evaluate_dialplan(const str& number, bool&, str&) override { return number; }
  str guess_number(const str& typed, bool) override { return typed; }
  bool guessing() override { return false; }
  str dial_text() override { return str(); }
  timeout& inactivity_timer() override { return inactivity; }
  int cursor_style() override { return 2; }
  bool pin_entered(const str&) override { return false; }
  int read_count_file(const char*) override { return 0; }
  void write_count_file(const char*, int) override {}
  bool is_function_key(const str&) override { return false; }
  bool handle_fkey(const str&, bool) override { return false; }
  str fkey_type(int) override { return str(); }
  str fkey_identity_text(int) override { return str(); }
  str make_dial_uri(const str& text, unsigned, bool, bool, bool) override { return text; }

  timeout inactivity;
};
