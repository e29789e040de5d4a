// The GUI's resting and setup screens: what gui_object forwards to them,
// and the display method the phone book shows parties by.

#include "gui/base/setting_reads.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "settings/presence_lists.h"
#include "sip/sip_interface.h"

// ---- Change_volume ----------------------------------------------------------------

str gui_object::acd_states_function(const str& arguments) { return gui_screens::acd_states_function(arguments); }

// ---- Settings hooks, time zone and language files ----------------------------------------------

void gui_object::apply_display_method(const str& value) {
  phonebook_.display_method = gui_screens::display_method_of(value, phonebook_.display_method);
}

// ---- Registrations ---------------------------------------------------------------------

bool gui_object::key_on_registrations(const str&) { return false; }
