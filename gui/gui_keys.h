#pragma once
// The GUI's side of its keys and LEDs: the listener that hands the keys'
// requests on and answers their questions from what the components beside
// and above them know (the call features, the function keys' actions, the
// minibrowser, the screens, the dialling, provisioning). gui_object owns
// it with the component (gui_object::keys_component), and its PIN-store
// and LED members forward to it.

#include "gui/keys/keys.h"

class gui_object;

// Hands the keys' requests to the components beside and above them, and
// answers their questions, until those subscribe themselves.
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
  void idle_screen_coming() override;
  void fkey_action_requested(FkeyDefinition& definition, int event) override;

  void redirect_key_lit(const str& target, int index, bool& lit) override;
  void auto_answer_key_lit(const str& value, bool& lit) override;
  void call_muted(bool& muted) override;
  void dialog_list(list<str>& items, list<str>& values) override;
  void document_shown(bool& shown) override;
  void document_key(const str& key, minibrowser::key_route& route) override;
  void function_key(const str& key, bool pressed, bool& handled) override;
  void screen_key(const str& key, bool& handled) override;
  void provisioning_retries_cancelled(bool to_wizard, bool& taken) override;
  void dial_uri(const str& text, int identity, str& uri) override;
  void menu_origin(int& origin) override;

 private:
  gui_object& gui_;
  event_subscription<keys_events> subscription_;
};
