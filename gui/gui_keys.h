#pragma once
// The GUI's side of its keys and LEDs: the host through which gui_keys
// asks what the components beside and above it know (the call features,
// the function keys' actions, the minibrowser, the screens, the dialling,
// provisioning), and the listener that hands the keys' requests on.
// gui_object owns both with the component (gui_object::keys_component),
// and its PIN-store and LED members forward to it.

#include "gui/keys/keys.h"

class gui_object;

class gui_keys_adapter : public gui_keys_host {
 public:
  explicit gui_keys_adapter(gui_object& gui) : gui_(gui) {}
  gui_keys_adapter(const gui_keys_adapter&) = delete;
  gui_keys_adapter& operator=(const gui_keys_adapter&) = delete;

  bool redirect_key_active(const str& target, int index) override;
  bool auto_answer_key_active(const str& value) override;
  bool mute_state() override;
  int find_multicast_port(const str& name) override;
  void build_dialog_list(list<str>& items, list<str>& values) override;

  bool minibrowser_owns_screen() override;
  bool press_key(const str& key) override;

  str make_dial_uri(const str& text, int identity) override;

  bool run_fkey_action_as_identity(FkeyDefinition& definition, int event) override;

  bool cancel_provisioning_retries(bool aborted) override;
  bool handle_fkey(const str& key, bool pressed) override;
  void set_minibrowser_last_key(const str& key) override;
  minibrowser::key_route minibrowser_dispatch_key(const str& key) override;
  int conference_mode() override;
  int menu_origin() override;

 private:
  gui_object& gui_;
};

// Hands the keys' requests to the components beside and above them until
// those subscribe themselves.
class gui_keys_listener final : public keys_events {
 public:
  // Both outlive the listener.
  gui_keys_listener(gui_object& gui, keys_event_list& events) : gui_(gui), subscription_(events, *this) {}

  void dnd_toggle_requested(int identity) override;
  void code_entry_for_active_call(bool end) override;
  void missed_calls_seen(int reset) override;
  void dial_requested(int kind, const str& number, const str& tag) override;
  void dial_text_set(const str& text) override;
  void action_url_posted(const str& url) override;
  void action_url_event(const str& event, const str& text1, const str& text2, int flag) override;
  void message_requested(const str& title, const str& text, int ms, int flag) override;
  void web_address_requested() override;
  void settings_screen_reset() override;
  void button_event_requested(int led_index, int identity_index, int flag) override;
  void confirm_requested(int action) override;
  void volume_target_chosen(int target) override;
  void menu_origin_set(int origin) override;
  void conference_mode_set(int mode) override;
  void idle_screen_coming() override;

 private:
  gui_object& gui_;
  event_subscription<keys_events> subscription_;
};
