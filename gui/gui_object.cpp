// The GUI object's construction, its setting accessors and the current
// identity.

#include "gui/gui_object.h"

#include "gui/base/setting_reads.h"
#include "settings/settings.h"
#include "utils/contact_utils.h"

gui_object::gui_object(settings* store, const gui_links& links) : store_(store), links_(links) { status_msgs_init(); }

gui_object::~gui_object() = default;

str gui_object::setting(sid::setting_name id) { return store_ != nullptr ? store_->get_value(id) : str(); }

str gui_object::setting(aid::array_setting_name id, int index) {
  return store_ != nullptr ? store_->get_array_value(id, index) : str();
}

str gui_object::setting_or_empty(int id, int index) { return gui_settings::setting_or_empty(store_, id, index); }
bool gui_object::setting_bool(int id, int index) { return gui_settings::setting_bool(store_, id, index); }

int gui_object::current_identity() { return identities_.current_identity(); }

int gui_object::current_identity_number() { return current_identity() + 1; }
