#pragma once
// The GUI's side of the pushed call view, the status texts and the web
// call commands: the hosts through which gui_web_push reads the setting,
// the calls and texts and reaches the web server's push clients,
// gui_web_status reads the GUI state and gui_web_commands works on the
// calls. gui_object owns each with its component on it
// (gui_object::web_push_component, web_status_component,
// web_commands_component) and its members forward to them.

#include "gui/web_push/web_commands.h"
#include "gui/web_push/web_push.h"
#include "gui/web_push/web_status.h"

class gui_object;

class gui_web_push_adapter : public gui_web_push_host {
 public:
  explicit gui_web_push_adapter(gui_object& gui) : gui_(gui) {}
  gui_web_push_adapter(const gui_web_push_adapter&) = delete;
  gui_web_push_adapter& operator=(const gui_web_push_adapter&) = delete;

  bool push_enabled() override;
  bool has_web_push_clients() override;
  void push_web_status(const str& fragment) override;
  str web_text(int id) override;
  str format_remote_identity(const str& party) override;
  str call_lists_html() override;
  bool call_by_id(int id, web_push_call& call) override;
  bool first_call(web_push_call_kind kind, web_push_call& call) override;
  void set_call_picture(int id, const WebUri& picture) override;

 private:
  gui_object& gui_;
};

class gui_web_status_adapter : public gui_web_status_host {
 public:
  explicit gui_web_status_adapter(gui_object& gui) : gui_(gui) {}
  gui_web_status_adapter(const gui_web_status_adapter&) = delete;
  gui_web_status_adapter& operator=(const gui_web_status_adapter&) = delete;

  unsigned mwi_count() override;
  unsigned call_list_size(int type) override;
  unsigned tbook_count() override;
  unsigned settings_url_count() override;
  int settings_finished() override;
  str contact_statistics() override;
  list<str> call_state_names() override;
  str presence_text() override;
  str state_name() override;
  str backlight_mode_name() override;
  int backlight_level() override;
  int contrast() override;
  list<str> selection_lines() override;
  int led_count() override;
  str led_mode_text(int led) override;
  str led_color_text(int led) override;
  web_status_identity identity(int index) override;
  int current_identity() override;
  list<web_status_leg> call_legs() override;
  str user_name(int index) override;
  str user_host(int index) override;
  str text(int id) override;

 private:
  gui_object& gui_;
};

class gui_web_commands_adapter : public gui_web_commands_host {
 public:
  explicit gui_web_commands_adapter(gui_object& gui) : gui_(gui) {}
  gui_web_commands_adapter(const gui_web_commands_adapter&) = delete;
  gui_web_commands_adapter& operator=(const gui_web_commands_adapter&) = delete;

  bool setting_bool(int id, int index) override;
  channel_iterator find_channel_by_id_text(const str& id) override;
  void set_intercom_audio_device() override;
  bool hold_other_channels(channel_iterator keep) override;
  void add_channel_entry(int type, channel_iterator channel) override;
  void answer_call(channel_iterator channel) override;
  void reject_ringing_call() override;
  bool hold_channel(channel_iterator channel, int option) override;
  bool retrieve_channel(channel_iterator channel, bool hold_others) override;
  void attended_transfer(channel_iterator held, channel_iterator active) override;
  bool blind_transfer_channel(channel_iterator* channel, const str& target) override;
  void deflect_call(channel_iterator ringing, const str& target) override;
  bool web_dialing_allowed() override;
  int current_identity() override;
  str usable_identity_address() override;
  str stored_identity_address(int index) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;
  void dial(int kind, const str& number, const str& local_address, const str& tag) override;
  void cancel_outgoing_calls(int reason) override;
  void delete_channels(call_state_e a, call_state_e b, int reason) override;
  void terminate_all_channels() override;
  void end_unaccepted_call_completion() override;
  void goto_best_state(bool force) override;
  void goto_state(gui_state state) override;
  void press_enter() override;

 private:
  gui_object& gui_;
};
