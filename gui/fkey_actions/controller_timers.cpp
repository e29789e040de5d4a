// The periodic refreshes of the call audio and the LEDs. Their timers'
// data is the component.

#include "gui/fkey_actions/fkey_actions.h"

void gui_fkey_actions::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr)
    static_cast<gui_fkey_actions*>(entry->data1)->calls_.update_audio_state();
}

// The periodic refresh, and the one-shot refresh of a call taking a line
// key. Each one-shot runs under a name of its own: once done it is
// forgotten, or the set of timers would grow by one with every such call.
void gui_fkey_actions::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry == nullptr || entry->data1 == nullptr) return;
  const bool one_shot = !entry->timer.armed();
  static_cast<gui_fkey_actions*>(entry->data1)->keys_.set_leds(0);
  if (one_shot) manager->Stop(name);
}
