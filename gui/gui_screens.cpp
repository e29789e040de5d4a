// The GUI's resting and setup screens: the host gui_screens works through,
// and the idle, menu, settings and wizard members of gui_object, which
// forward to the component.

#include "gui/gui_screens.h"

#include "gui/gui_object.h"
#include "provisioning/prov_utils.h"
#include "sip/sip_interface.h"

// ---- The host ----------------------------------------------------------------

str gui_screens_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
str gui_screens_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }
bool gui_screens_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
settings* gui_screens_adapter::store() { return gui_.store(); }
bool gui_screens_adapter::settings_loaded() { return gui_.settings_loaded(); }
int gui_screens_adapter::language_count() { return gui_.gui_language_count; }

bool gui_screens_adapter::any_identity_configured() { return gui_.any_identity_configured(); }
bool gui_screens_adapter::any_identity_usable() { return gui_.any_identity_usable(); }
bool gui_screens_adapter::identity_is_configured(int n) { return gui_.identity_is_configured(n); }
bool gui_screens_adapter::identity_is_usable(int n) { return gui_.identity_is_usable(n); }

bool gui_screens_adapter::idle_shown() { return gui_.state == gui_state::idle; }
bool gui_screens_adapter::wizard_shown() { return gui_.state == gui_state::wizard; }
bool gui_screens_adapter::editing_for_wizard() {
  return gui_.state == gui_state::edit &&
         (gui_.edit_return_state == gui_state::wizard || gui_.edit_return_state == gui_state::minibrowser);
}
bool gui_screens_adapter::minibrowser_owns_screen() { return gui_.minibrowser_owns_screen(); }
void gui_screens_adapter::goto_idle() { gui_.goto_state(gui_state::idle); }
void gui_screens_adapter::goto_wizard() { gui_.goto_state(gui_state::wizard); }
void gui_screens_adapter::goto_settings() { gui_.goto_state(gui_state::settings); }
void gui_screens_adapter::goto_best_state() { gui_.goto_best_state(true); }

void gui_screens_adapter::goto_menu_returning() {
  gui_.menu_return_state = gui_.state;
  gui_.goto_state(gui_state::menu);
}

void gui_screens_adapter::goto_registrations_returning() {
  gui_.menu_return_state = gui_.state;
  gui_.goto_state(gui_state::registrations);
}

void gui_screens_adapter::display_state(bool full, bool now) { gui_.DisplayState(full, now); }
Canvas& gui_screens_adapter::canvas() { return gui_.canvas; }

void gui_screens_adapter::phone_turns_idle() {
  gui_.TodosWhenPhoneTurnsIdle();
  gui_.menu_origin = 0;
  gui_.selection_list.clear();
}

void gui_screens_adapter::draw_idle_screen(bool force) { gui_.draw_idle_screen(force); }
void gui_screens_adapter::stop_mwi_beep() { gui_.mwi_beep_timer.stop(); }
void gui_screens_adapter::request_reboot(bool force) { gui_.links().host.request_reboot(force, false); }
void gui_screens_adapter::unregister_all() { gui_.links().sip.unregister_all(true, true); }

void gui_screens_adapter::build_menu_page() {
  gui_.selection_list.clear();
  gui_.build_menu_page();
}

void gui_screens_adapter::menu_exit() { gui_.menu_exit(); }
void gui_screens_adapter::stop_document_loading() { gui_.mb_loading_timer.stop(); }
void gui_screens_adapter::close_idle_channels() { gui_.delete_channels(line_status::closed, 3); }
void gui_screens_adapter::end_matter_code() { gui_.cmc_for_active_call(true); }

TimerManager& gui_screens_adapter::timers() { return gui_.timers; }
void gui_screens_adapter::clear_softkeys() { gui_.set_softkeys(list<int>(), true); }
void gui_screens_adapter::build_wizard_list() { gui_.build_wizard_list(); }
void gui_screens_adapter::refresh_forwarding_states() { gui_.refresh_forwarding_states(); }

void gui_screens_adapter::setup_finished() {
  gui_.send_action_url("setup_finished", str(), str(), 0);
  ProvUtils::UcLookUpFirmwareUpdateViaDNS(false);
}

str gui_screens_adapter::edit_buffer() { return gui_.edit_buffer; }
void gui_screens_adapter::show_wizard_page() { gui_.display_on_wizard(true); }

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

// ---- Idle screen -------------------------------------------------------------

void gui_object::enter_on_idle() { screens_.enter_idle(); }
void gui_object::leave_idle() { screens_.leave_idle(); }
void gui_object::display_on_idle(bool force) { screens_.display_idle(force); }
void gui_object::toggle_seconds(void* gui, void*) { gui_screens::toggle_seconds(&self(gui)->screens_, nullptr); }
void gui_object::reboot_after_nr_timeout(void* gui, void*) {
  gui_screens::reboot_after_nr_timeout(&self(gui)->screens_, nullptr);
}
void gui_object::unregister_all_identities(void* gui, void*) {
  gui_screens::unregister_all_identities(&self(gui)->screens_, nullptr);
}
void gui_object::idle_screen_retry_due(void* gui, void*) {
  gui_screens::idle_screen_retry_due(&self(gui)->screens_, nullptr);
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

void gui_object::enter_on_menu() { screens_.enter_menu(); }
void gui_object::user_input_on_menu() { screens_.restart_inactivity(); }
void gui_object::leave_menu() { screens_.leave_menu(); }
void gui_object::user_input_on_settings() { screens_.restart_inactivity(); }
void gui_object::leave_settings() { screens_.leave_settings(); }
void gui_object::inactivity_timeout(void* gui, void*) { gui_screens::inactivity_timeout(&self(gui)->screens_, nullptr); }
str gui_object::packet_count_text(uint64_t count) { return gui_screens::packet_count_text(count); }
int gui_object::nominal_memory_mb(uint64_t total_bytes) { return gui_screens::nominal_memory_mb(total_bytes); }

// ---- Wizard --------------------------------------------------------------------

void gui_object::enter_on_wizard() { screens_.enter_wizard(); }
void gui_object::leave_wizard() { screens_.leave_wizard(); }
int gui_object::wizard_needed_page() { return screens_.wizard_needed_page(); }
int gui_object::wizard_next_page() { return screens_.wizard_next_page(); }
void gui_object::start_logon_wizard() { screens_.start_logon_wizard(); }
void gui_object::wizard_abort() { screens_.wizard_abort(); }
void gui_object::wizard_timer_expired(void* gui, void*) {
  gui_screens::wizard_timer_expired(&self(gui)->screens_, nullptr);
}
void gui_object::wizard_checker_tick(const str& name, TimerManager* manager) {
  gui_screens::wizard_checker_tick(name, manager);
}
void gui_object::draw_welcome_image() { screens_.draw_welcome_image(); }
void gui_object::draw_startup_image() { screens_.draw_startup_image(); }
