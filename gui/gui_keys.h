#pragma once
// The GUI's side of its keys: the listener of the keys' requests and
// questions that reach the GUI's messages, its own key step and
// provisioning (the call features, the key actions and the screens answer
// the rest themselves). gui_object owns it with the component
// (gui_object::keys_component).

#include "gui/keys/keys.h"

class gui_object;

// Hands the keys' messages and screen keys to the GUI and their cancelled
// retries to provisioning.
class gui_keys_listener final : public keys_events {
 public:
  // Both outlive the listener.
  gui_keys_listener(gui_object& gui, keys_event_list& events) : gui_(gui), subscription_(events, *this) {}

  void message_requested(const str& title, const str& text, int ms, int flag) override;

  void screen_key(const str& key, bool& handled) override;
  void provisioning_retries_cancelled(bool to_wizard, bool& taken) override;

 private:
  gui_object& gui_;
  event_subscription<keys_events> subscription_;
};
