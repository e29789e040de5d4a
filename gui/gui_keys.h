#pragma once
// The GUI's side of its keys: the listener of the keys' requests and
// questions that reach the calls, the action URLs, the browser, the state
// machine and provisioning (the call features, the key actions and the
// screens answer the rest themselves). gui_object owns it with the
// component (gui_object::keys_component).

#include "gui/keys/keys.h"

class gui_object;

// Hands the keys' requests to the GUI's calls, action URLs, browser and
// provisioning, and answers their questions.
class gui_keys_listener final : public keys_events {
 public:
  // Both outlive the listener.
  gui_keys_listener(gui_object& gui, keys_event_list& events) : gui_(gui), subscription_(events, *this) {}

  void dial_requested(int kind, const str& number, const str& tag) override;
  void action_url_event(const str& event, const str& text1, const str& text2, int flag) override;
  void message_requested(const str& title, const str& text, int ms, int flag) override;
  void web_address_requested() override;
  void settings_screen_reset() override;
  void idle_screen_coming() override;

  void document_shown(bool& shown) override;
  void document_key(const str& key, minibrowser::key_route& route) override;
  void screen_key(const str& key, bool& handled) override;
  void provisioning_retries_cancelled(bool to_wizard, bool& taken) override;

 private:
  gui_object& gui_;
  event_subscription<keys_events> subscription_;
};
