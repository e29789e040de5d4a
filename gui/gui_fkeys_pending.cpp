// Entry points of the GUI's audio, function keys and LEDs whose bodies come
// with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::send_button_event(int, int, int) { PENDING("gui_object::send_button_event"); }
void gui_object::send_record_event(const str&, bool) { PENDING("gui_object::send_record_event"); }

void gui_object::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->update_audio_state();
}

void gui_object::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->set_leds(0);
}

// Key handlers still to come.
bool gui_object::handle_fkey_button(const str&) {
  PENDING("gui_object::handle_fkey_button");
  return false;
}
bool gui_object::handle_fkey_call_agent(const str&) {
  PENDING("gui_object::handle_fkey_call_agent");
  return false;
}
bool gui_object::handle_fkey_line(const str&) {
  PENDING("gui_object::handle_fkey_line");
  return false;
}
bool gui_object::handle_fkey_dest(const str&) {
  PENDING("gui_object::handle_fkey_dest");
  return false;
}
bool gui_object::handle_fkey_mult(const str&) {
  PENDING("gui_object::handle_fkey_mult");
  return false;
}
bool gui_object::handle_fkey_orbit(const str&) {
  PENDING("gui_object::handle_fkey_orbit");
  return false;
}
bool gui_object::handle_fkey_recorder(const str&) {
  PENDING("gui_object::handle_fkey_recorder");
  return false;
}
