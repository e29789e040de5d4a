// Entry points of the GUI's audio, function keys and LEDs whose bodies come
// with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->update_audio_state();
}

void gui_object::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->set_leds(0);
}

