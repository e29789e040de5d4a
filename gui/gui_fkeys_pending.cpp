// Entry points of the GUI's audio, function keys and LEDs whose bodies come
// with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

str gui_object::fkey_setting_text(int, int) {
  PENDING("gui_object::fkey_setting_text");
  return str();
}
gui_fkey* gui_object::get_fkey(int, int) {
  PENDING("gui_object::get_fkey");
  return nullptr;
}
int gui_object::key_to_fkey_index(const str&, int& group) {
  PENDING("gui_object::key_to_fkey_index");
  group = 7;
  return -1;
}
bool gui_object::handle_fkey(const str&, bool) {
  PENDING("gui_object::handle_fkey");
  return false;
}
void gui_object::key_tone_and_dtmf(const str&, bool) { PENDING("gui_object::key_tone_and_dtmf"); }
bool gui_object::is_shared_line(int) {
  PENDING("gui_object::is_shared_line");
  return false;
}
void gui_object::send_button_event(int, int, int) { PENDING("gui_object::send_button_event"); }
void gui_object::send_record_event(const str&, bool) { PENDING("gui_object::send_record_event"); }
void gui_object::release_key_subscription(const FkeyDefinition&, gui_fkey*) {
  PENDING("gui_object::release_key_subscription");
}
void gui_object::SetupKey(int, int) { PENDING("gui_object::SetupKey"); }
void gui_object::subscribe_expansion_keys(int) { PENDING("gui_object::subscribe_expansion_keys"); }
void gui_object::set_leds(int) { PENDING("gui_object::set_leds"); }
void gui_object::HeadsetRinging(void*, void*) { PENDING("gui_object::HeadsetRinging"); }
void gui_object::set_synth_mode(int, int, bool) { PENDING("gui_object::set_synth_mode"); }
void gui_object::update_audio_after_key(const str&) { PENDING("gui_object::update_audio_after_key"); }

void gui_object::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->update_audio_state();
}

void gui_object::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->set_leds(0);
}
