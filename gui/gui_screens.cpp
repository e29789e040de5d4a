// The GUI's resting and setup screens: the idle, menu, settings and wizard
// members of gui_object, which forward to the component.

#include "gui/base/setting_reads.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "settings/presence_lists.h"
#include "sip/sip_interface.h"

// ---- Idle screen -------------------------------------------------------------

bool gui_object::key_on_idle(const str& key) { return screens_.key_on_idle(key); }
str gui_object::phone_title_text() { return screens_.phone_title_text(); }

// ---- Wizard --------------------------------------------------------------------

void gui_object::start_logon_wizard() { screens_.start_logon_wizard(); }
void gui_object::draw_startup_image() { screens_.draw_startup_image(); }

// ---- The wizard's pages and lists ----------------------------------------------

void gui_object::display_on_wizard(bool) { screens_.display_wizard(); }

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

// ---- Message waiting ------------------------------------------------------------------

void gui_object::if_message_summary(int identity, const str&, const str& body) {
  screens_.message_summary(identity, body);
}
void gui_object::mwi_indication() { screens_.mwi_indication(); }

// ---- Confirm ---------------------------------------------------------------------------

bool gui_object::confirm_still_valid() { return screens_.confirm_still_valid(); }

// ---- Status messages -------------------------------------------------------------------

void gui_object::collect_status_pass() { screens_.collect_status_pass(); }

// ---- Registrations ---------------------------------------------------------------------

bool gui_object::key_on_registrations(const str&) { return false; }

// ---- Turning idle, the title bar and the status line ------------------------------------

void gui_object::TodosWhenPhoneTurnsIdle() { screens_.when_phone_turns_idle(); }

void gui_object::draw_lock_icon() { screens_.draw_lock_icon(); }
str gui_object::status_line_text() { return screens_.status_line_text(); }
void gui_object::draw_status_line(const str& text, int x, int y) { screens_.draw_status_line(text, x, y); }

// ---- The Settings document -------------------------------------------------------------

str gui_object::setting_element_name(int id, int index) { return gui_settings::element_name(store_, id, index); }
