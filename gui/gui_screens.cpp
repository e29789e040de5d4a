// The GUI's resting and setup screens: the documents gui_screens works
// on, the answers to its events, and the idle, menu, settings and wizard
// members of gui_object, which forward to the component.

#include "emergency/emergency_calls.h"
#include "gui/base/setting_reads.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "provisioning/prov_utils.h"
#include "provisioning/provisioning.h"
#include "settings/presence_lists.h"
#include "sip/sip_interface.h"

// ---- The documents -------------------------------------------------------------

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

minibrowser::browser* gui_object::built_browser() { return mb_component_ ? &mb_component_->browser : nullptr; }
minibrowser::browser& gui_object::document_browser() { return mb_component().browser; }

// ---- What the screens tell the GUI ----------------------------------------------

void gui_object::screens_reactions::setup_finished() {
  gui_.send_action_url("setup_finished", str(), str(), 0);
  ProvUtils::UcLookUpFirmwareUpdateViaDNS(gui_, gui_.links().web_client, false);
}

void gui_object::screens_reactions::software_update_postponed() { ::postpone_software_update(gui_); }

void gui_object::screens_reactions::message_requested(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

void gui_object::screens_reactions::location_must_show(bool& must) {
  must = gui_.links().emergency.must_show_location();
}
void gui_object::screens_reactions::location_seen() { gui_.links().emergency.set_location_dismissed(true); }

void gui_object::screens_reactions::call_leftovers_cleared() {
  gui_.calls_component().alert_info_uri.clear();
  gui_.calls_component().alert_info_param.clear();
  gui_.calls_component().alert_info.clear();
  gui_.call_features_component().conference_mode = 0;
  gui_.edit_component().edit_buffer.clear();
  gui_.edit_component().edit_cursor = 0;
  gui_.calls_component().muted = 0;
  gui_.calls_component().early_media = 0;
  gui_.calls_component().marks.park_pending = 0;
  gui_.calls_component().cwi_allowed = true;
}

// ---- Idle screen -------------------------------------------------------------

bool gui_object::key_on_idle(const str& key) { return screens_.key_on_idle(key); }
void gui_object::unregister_all_identities(void* gui, void*) {
  gui_screens::unregister_all_identities(&self(gui)->screens_, nullptr);
}
str gui_object::date_text(int day, int month) { return screens_.date_text(day, month); }
str gui_object::phone_title_text() { return screens_.phone_title_text(); }
void gui_object::draw_clock_at(int x, int y, bool inverse, int hour, int minute, int second) {
  screens_.draw_clock_at(x, y, inverse, hour, minute, second);
}
void gui_object::draw_analog_clock_at(int x, int y, bool clear, int hour, int minute) {
  screens_.draw_analog_clock_at(x, y, clear, hour, minute);
}

// ---- Menu and settings screens -------------------------------------------------

str gui_object::packet_count_text(uint64_t count) { return gui_screens::packet_count_text(count); }
int gui_object::nominal_memory_mb(uint64_t total_bytes) { return gui_screens::nominal_memory_mb(total_bytes); }

// ---- Wizard --------------------------------------------------------------------

int gui_object::wizard_needed_page() { return screens_.wizard_needed_page(); }
int gui_object::wizard_next_page() { return screens_.wizard_next_page(); }
void gui_object::start_logon_wizard() { screens_.start_logon_wizard(); }
bool gui_object::key_on_wizard(const str& key) { return screens_.key_on_wizard(key); }
void gui_object::draw_startup_image() { screens_.draw_startup_image(); }

// ---- Drawn on the selection list: the idle screen, the menu's pages, Info --

void gui_object::draw_idle_screen(bool force) { screens_.draw_idle_screen(force); }
str gui_object::net_dev_field(const str& dev, int n) { return gui_screens::net_dev_field(dev, n); }

// ---- The wizard's pages and lists ----------------------------------------------

void gui_object::display_on_wizard(bool) { screens_.display_wizard(); }
str gui_object::wizard_country_key(int row) { return gui_screens::wizard_country_key(row); }

// ---- Change_presence --------------------------------------------------------------

// ---- Change_volume ----------------------------------------------------------------

void gui_object::set_contrast(int value) { screens_.set_contrast(value); }
str gui_object::acd_states_function(const str& arguments) { return gui_screens::acd_states_function(arguments); }

// ---- Settings hooks, time zone and language files ----------------------------------------------

void gui_object::apply_display_method(const str& value) {
  phonebook_.display_method = gui_screens::display_method_of(value, phonebook_.display_method);
}
void gui_object::apply_timezone(int, const str& value) { screens_.apply_timezone(value); }
void gui_object::set_utc_offset(int, const str& value) { screens_.set_utc_offset(value); }
void gui_object::apply_dst(int, const str& value) { screens_.apply_dst(value); }
void gui_object::apply_dst_at(const str& rule, int64_t utc_now) { screens_.apply_dst_at(rule, utc_now); }
str gui_object::read_language_name(const str& path, bool web) { return gui_screens::read_language_name(path, web); }

// ---- Message waiting ------------------------------------------------------------------

void gui_object::if_message_summary(int identity, const str&, const str& body) {
  screens_.message_summary(identity, body);
}
bool gui_object::message_key(const str& key) { return screens_.message_key(key); }

// ---- Confirm ---------------------------------------------------------------------------

bool gui_object::confirm_still_valid() { return screens_.confirm_still_valid(); }
bool gui_object::key_on_confirm(const str& key) { return screens_.key_on_confirm(key); }

// ---- Status messages -------------------------------------------------------------------


void gui_object::status_msgs_init() { screens_.status_msgs_init(); }

void gui_object::collect_status_messages(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_object*>(entry->data1)->collect_status_pass();
}

void gui_object::collect_status_pass() { screens_.collect_status_pass(); }

// ---- Registrations ---------------------------------------------------------------------

bool gui_object::key_on_registrations(const str&) { return false; }

// ---- Ringtone --------------------------------------------------------------------------

bool gui_object::key_on_ringtone(const str& key) { return screens_.key_on_ringtone(key); }

// ---- The XML idle screen ---------------------------------------------------------------


void gui_object::mwi_indication() { screens_.mwi_indication(); }
void gui_object::update_missed_calls_counter(int reset) { screens_.update_missed_calls_counter(reset); }
void gui_object::TodosWhenPhoneTurnsIdle() { screens_.when_phone_turns_idle(); }
void gui_object::start_keyboard_lock_timer() { screens_.start_keyboard_lock_timer(); }

str gui_object::identity_display_text(int n) { return identities_.identity_display_text(n); }
void gui_object::draw_lock_icon() { screens_.draw_lock_icon(); }
str gui_object::status_line_text() { return screens_.status_line_text(); }
void gui_object::draw_status_line(const str& text, int x, int y) { screens_.draw_status_line(text, x, y); }

void gui_object::idle_screen_fetched(const WebUri& uri, const str& tag, int code, const str& body) {
  screens_.idle_screen_fetched(uri, tag, code, body);
}

// ---- The Settings document -------------------------------------------------------------


const setting_choices& gui_object::find_setting_choices(int id) { return gui_screens::find_setting_choices(id); }
str gui_object::setting_element_name(int id, int index) { return gui_settings::element_name(store_, id, index); }
