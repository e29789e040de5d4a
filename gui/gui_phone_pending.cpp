// GUI entry points of the phone object (start-up, keys, device events),
// whose bodies belong to the GUI core.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::init() { PENDING("gui_object::init"); }
void gui_object::load_config() { PENDING("gui_object::load_config"); }
bool gui_object::is_valid_ip_address(const str&) {
  PENDING("gui_object::is_valid_ip_address");
  return false;
}
void gui_object::MbAddVar(const str&, const str&, mb_function, const str&, bool) { PENDING("gui_object::MbAddVar"); }
str gui_object::acd_states_function(const str&) {
  PENDING("gui_object::acd_states_function");
  return str();
}
bool gui_object::OnKey(const str&, bool, bool) {
  PENDING("gui_object::OnKey");
  return false;
}
void gui_object::mb_release_key_busy() { PENDING("gui_object::mb_release_key_busy"); }
void gui_object::on_ethernet_replug(bool) { PENDING("gui_object::on_ethernet_replug"); }
void gui_object::OnWirelessMessage(const str&, int) { PENDING("gui_object::OnWirelessMessage"); }
line_status* gui_object::find_channel_by_id(const str&) {
  PENDING("gui_object::find_channel_by_id");
  return nullptr;
}
void gui_object::end_call_by_id(int) { PENDING("gui_object::end_call_by_id"); }
void gui_object::show_message(const str&, const str&, int, int) { PENDING("gui_object::show_message"); }
bool gui_object::any_identity_usable() {
  PENDING("gui_object::any_identity_usable");
  return false;
}
str gui_object::memory_statistics() {
  PENDING("gui_object::memory_statistics");
  return str();
}
bool gui_object::display_disabled() {
  PENDING("gui_object::display_disabled");
  return false;
}
void gui_object::flush_overlay() { PENDING("gui_object::flush_overlay"); }
bool gui_object::is_non_call_state() {
  PENDING("gui_object::is_non_call_state");
  return false;
}
