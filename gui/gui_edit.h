#pragma once
// The GUI's side of its text entry and value editor: the host through
// which gui_edit reads the settings and the keys, asks the state machine,
// the dial plan, the screen's drawing and the web client. gui_object owns one with the component on it
// (gui_object::edit_component) and its text-entry and editor members
// forward to it.

#include "gui/edit/edit.h"

class gui_object;

class gui_edit_adapter : public gui_edit_host {
 public:
  explicit gui_edit_adapter(gui_object& gui) : gui_(gui) {}
  gui_edit_adapter(const gui_edit_adapter&) = delete;
  gui_edit_adapter& operator=(const gui_edit_adapter&) = delete;


  edit_key_pair last_keys() override;
  void back_key() override;
  gui_state state() override;
  bool is_idle_state() override;
  str evaluate_dialplan(const str& number, bool& send_now, str& identity) override;
  str guess_number(const str& typed, bool guessing) override;
  bool guessing() override;
  str dial_text() override;
  void set_dial_text(const str& text) override;

  void goto_state(gui_state state) override;
  void goto_best_state() override;
  bool has_state_handlers(gui_state state) override;
  void redraw_full() override;
  void redraw() override;
  void close_channels() override;
  timeout& inactivity_timer() override;
  SelectionListCtx& selection_list() override;
  int cursor_style() override;
  void set_cursor_style(int style) override;
  void start_cursor_style_timer() override;
  void stop_cursor_style_timer() override;
  bool http_client_ready() override;
  void http_prompt_closed() override;
  void http_restart_request(const str& user, const str& password) override;
  void set_pin_return_state(gui_state state) override;
  int pin_editor_open() override;
  void set_pin_editor_open(int open) override;
  bool pin_entered(const str& typed) override;
  void cmc_for_active_call(bool end) override;
  void send_cmc_event(bool start) override;
  void send_cmc_code(const str& code) override;
  void set_pin_entry_active(bool active) override;
  int read_count_file(const char* path) override;
  void write_count_file(const char* path, int n) override;
  bool unhandled_key(const str& key) override;
  bool on_key(const str& key) override;
  bool is_function_key(const str& key) override;
  bool handle_fkey(const str& key, bool pressed) override;
  int wizard_step() override;
  int fkey_count() override;
  str fkey_type(int key) override;
  str fkey_identity_text(int key) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;
  void clear_canvas() override;
  void flush_canvas() override;
  void set_softkeys(int id, bool from_start) override;
  void draw_softkeys() override;
  void draw_edit_screen(const str& title, const str& text, int cursor, const int keys[4]) override;
  void draw_message_screen(const str& title, const str& text, const str& bottom, const int keys[4]) override;
  void draw_plain_call_screen(const str& title, const str& main, const str& right, const int keys[4],
                              int cursor) override;

  void register_identities(const str& identities, bool unregister, bool all) override;
  void stop_number_entry_timer() override;

 private:
  gui_object& gui_;
};
