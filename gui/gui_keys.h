#pragma once
// The GUI's side of its keys and LEDs: the host through which gui_keys
// reads the settings, stores the lock and the PIN, asks for the PIN editor
// and sends the LED requests. gui_object owns one with the component on it
// (gui_object::keys_component) and its PIN-store and LED members forward to
// it.

#include "gui/base/gui_records.h"
#include "gui/keys/keys.h"

class gui_object;

// A key event: the key, when it went down (presses only) and when it came.
struct key_event_record {
  str key;
  gui_time pressed;
  gui_time event;
};

class gui_keys_adapter : public gui_keys_host {
 public:
  explicit gui_keys_adapter(gui_object& gui) : gui_(gui) {}
  gui_keys_adapter(const gui_keys_adapter&) = delete;
  gui_keys_adapter& operator=(const gui_keys_adapter&) = delete;

  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;
  bool setting_bool(int id, int index) override;
  settings* store() override;

  bool lines_free() override;
  void update_keyboard_lock(bool unlock) override;
  void show_idle_screen() override;
  void redraw() override;

  void send_led_message(const str& body) override;

  FkeyDefinition& get_fkey_definition(int index, int group) override;
  int current_identity_number() override;

 private:
  gui_object& gui_;
};
