#include "gui/gui_object.h"

#include "core/pending.h"
#include "gui/emergency_calls.h"
#include "gui/status_messages.h"

int line_status::call_state_from_name(const str&) { PENDING("line_status::call_state_from_name"); return 10; }
bool gui_object::SelectionListCtx::ticker_running() const { PENDING("gui_object::SelectionListCtx::ticker_running"); return false; }
void gui_object::SelectionListCtx::reset_ticker() { PENDING("gui_object::SelectionListCtx::reset_ticker"); }
void gui_object::SelectionListCtx::draw(bool) { PENDING("gui_object::SelectionListCtx::draw"); }
int gui_object::current_identity_number() { PENDING("gui_object::current_identity_number"); return 1; }
void gui_object::on_identity_settings_changed(int) { PENDING("gui_object::on_identity_settings_changed"); }
bool gui_object::identity_is_usable(int) { PENDING("gui_object::identity_is_usable"); return false; }
void gui_object::switch_identity(int) { PENDING("gui_object::switch_identity"); }
void gui_object::set_identity_display_text(int, const str&) { PENDING("gui_object::set_identity_display_text"); }
WebUri gui_object::identity_photo_uri(int) { PENDING("gui_object::identity_photo_uri"); return WebUri(); }
void gui_object::set_identity_dialplan(int, int, const str&) { PENDING("gui_object::set_identity_dialplan"); }
str gui_object::fkey_setting_text(int, int) { PENDING("gui_object::fkey_setting_text"); return str(); }
int gui_object::fkey_identity(int, int) { PENDING("gui_object::fkey_identity"); return 0; }
gui_fkey* gui_object::get_fkey(int, int) { PENDING("gui_object::get_fkey"); return nullptr; }
void gui_object::release_key_subscription(const FkeyDefinition&, gui_fkey*) { PENDING("gui_object::release_key_subscription"); }
void gui_object::SetupKey(int, int) { PENDING("gui_object::SetupKey"); }
void gui_object::subscribe_expansion_keys(int) { PENDING("gui_object::subscribe_expansion_keys"); }
void gui_object::set_display_light(int) { PENDING("gui_object::set_display_light"); }
void gui_object::DisplayState(bool, int) { PENDING("gui_object::DisplayState"); }
void gui_object::setup_language(bool, bool, bool) { PENDING("gui_object::setup_language"); }
void gui_object::apply_tone_scheme(const str&) { PENDING("gui_object::apply_tone_scheme"); }
void gui_object::apply_timezone(int, const str&) { PENDING("gui_object::apply_timezone"); }
void gui_object::set_utc_offset(int, const str&) { PENDING("gui_object::set_utc_offset"); }
void gui_object::apply_dst(int, const str&) { PENDING("gui_object::apply_dst"); }
void gui_object::set_contrast(int) { PENDING("gui_object::set_contrast"); }
void gui_object::apply_display_method(const str&) { PENDING("gui_object::apply_display_method"); }
void gui_object::set_settings_refresh(const str&) { PENDING("gui_object::set_settings_refresh"); }
void gui_object::update_redirection_state() { PENDING("gui_object::update_redirection_state"); }
void gui_object::update_dnd_state() { PENDING("gui_object::update_dnd_state"); }
void gui_object::send_action_url(const str&, const str&, const str&, int) { PENDING("gui_object::send_action_url"); }
void gui_object::keyboard_lock_timeout(void*, void*) { PENDING("gui_object::keyboard_lock_timeout"); }
void gui_object::unregister_all_identities(void*, void*) { PENDING("gui_object::unregister_all_identities"); }
str gui_object::ringer_melody(int) { PENDING("gui_object::ringer_melody"); return str(); }
void gui_object::init_regex_dialplan() { PENDING("gui_object::init_regex_dialplan"); }
void gui_object::set_synth_mode(int, int, bool) { PENDING("gui_object::set_synth_mode"); }
void gui_object::tbook_load() { PENDING("gui_object::tbook_load"); }
void gui_object::tbook_delete_all() { PENDING("gui_object::tbook_delete_all"); }
void gui_object::tbook_straiten() { PENDING("gui_object::tbook_straiten"); }
list<tbook_entry>::iterator gui_object::tbook_find_by_id(int id) {
  PENDING("gui_object::tbook_find_by_id");
  for (auto it = tbook_entries.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return tbook_entries.end();
}
int gui_object::tbook_free_id() {
  PENDING("gui_object::tbook_free_id");
  for (int id = 0; id < 200; ++id)
    if (!tbook_find_by_id(id).valid()) return id;
  return -1;
}
void gui_object::tbook_normalize_group(str&, str&) { PENDING("gui_object::tbook_normalize_group"); }
void gui_object::clear_dialplan() { PENDING("gui_object::clear_dialplan"); }

void status_msgs_apply_show_directly(const list<str>&) { PENDING("status_msgs_apply_show_directly"); }
void status_msgs_apply_important(const list<str>&) { PENDING("status_msgs_apply_important"); }
void status_msgs_apply_blocked(const list<str>&) { PENDING("status_msgs_apply_blocked"); }
void status_msgs_apply_essential(const list<str>&) { PENDING("status_msgs_apply_essential"); }
void EmergencyCalls::set_numbers(const str&) { PENDING("EmergencyCalls::set_numbers"); }
bool EmergencyCalls::has_location() const {
  PENDING("EmergencyCalls::location");
  return false;
}
