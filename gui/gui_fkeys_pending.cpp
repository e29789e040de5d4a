// Entry points of the GUI's audio, function keys and LEDs whose bodies come
// with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->update_audio_state();
}

// The periodic refresh, and the one-shot refresh of a call taking a line
// key. Each one-shot runs under a name of its own: once done it is
// forgotten, or the set of timers would grow by one with every such call.
void gui_object::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry == nullptr || entry->data1 == nullptr) return;
  const bool one_shot = !entry->timer.armed();
  static_cast<gui_object*>(entry->data1)->set_leds(0);
  if (one_shot) manager->Stop(name);
}

