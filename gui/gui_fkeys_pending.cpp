// Entry points of the GUI's audio, function keys and LEDs whose bodies come
// with that part of the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::send_button_event(int, int, int) { PENDING("gui_object::send_button_event"); }
void gui_object::send_record_event(const str&, bool) { PENDING("gui_object::send_record_event"); }
void gui_object::release_key_subscription(const FkeyDefinition&, FkeyDefinition*) {
  PENDING("gui_object::release_key_subscription");
}
void gui_object::SetupKey(int, int) { PENDING("gui_object::SetupKey"); }
void gui_object::subscribe_expansion_keys(int) { PENDING("gui_object::subscribe_expansion_keys"); }

void gui_object::audio_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->update_audio_state();
}

void gui_object::led_controller_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->set_leds(0);
}

// Key handlers still to come.
bool gui_object::handle_fkey_keyevent(const str&) {
  PENDING("gui_object::handle_fkey_keyevent");
  return false;
}
bool gui_object::handle_fkey_conference(const str&) {
  PENDING("gui_object::handle_fkey_conference");
  return true;
}
bool gui_object::handle_fkey_transfer(const str&) {
  PENDING("gui_object::handle_fkey_transfer");
  return false;
}
bool gui_object::handle_fkey_redirect(const str&, const str&, int, bool) {
  PENDING("gui_object::handle_fkey_redirect");
  return false;
}
bool gui_object::handle_fkey_auto_answer(const str&) {
  PENDING("gui_object::handle_fkey_auto_answer");
  return false;
}
bool gui_object::redirect_key_active(const str&, int) {
  PENDING("gui_object::redirect_key_active");
  return false;
}
bool gui_object::auto_answer_key_active(const str&) {
  PENDING("gui_object::auto_answer_key_active");
  return false;
}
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
