// The GUI object's construction, its setting accessors and the current
// identity.

#include "gui/gui_object.h"

#include "settings/settings.h"
#include "gui/lists/contact_list_screens.h"

gui_object::gui_object(const gui_services& services)
    : links_(services), store_(links_.settings.store()) {
  register_states();
  status_msgs_init();
}

// The named timers are the phone's and outlive this GUI: none may fire into it.
gui_object::~gui_object() {
  while (!timers.timers().empty()) timers.Stop(timers.timers().begin()->key);
}

str gui_object::setting(sid::setting_name id) { return links_.settings.setting(id); }
str gui_object::setting(aid::array_setting_name id, int index) { return links_.settings.setting(id, index); }
str gui_object::setting_or_empty(int id, int index) { return links_.settings.setting_or_empty(id, index); }
bool gui_object::setting_bool(int id, int index) { return links_.settings.setting_bool(id, index); }

int gui_object::current_identity() { return identities_.current_identity(); }

int gui_object::current_identity_number() { return current_identity() + 1; }
