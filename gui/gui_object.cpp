// The GUI object's construction, its setting accessors and the current
// identity.

#include "gui/gui_object.h"

#include "settings/settings.h"
#include "utils/contact_utils.h"

gui_object::gui_object(settings* store, const gui_links& links) : store_(store), links_(links) {
  mb_load_timer_name.clear();
  for (int& p : softkey_row) p = 0;
  for (int& id : context_key_ids) id = 10;
  for (identity_state& s : identities) s.fetched_text_changed = 0;
  status_msgs_init();
}

gui_object::~gui_object() = default;

str gui_object::setting(sid::setting_name id) { return store_ != nullptr ? store_->get_value(id) : str(); }

str gui_object::setting(aid::array_setting_name id, int index) {
  return store_ != nullptr ? store_->get_array_value(id, index) : str();
}

namespace {

// The scalar ids that settings texts may name by number: 0 to 548.
constexpr unsigned kGuiScalarIds = 549;

}  // namespace

str gui_object::setting_or_empty(int id, int index) {
  if (store_ == nullptr) return str();
  if (index < 0) {
    if (static_cast<unsigned>(id) >= kGuiScalarIds) return str();
    return store_->get_value(id);
  }
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(kArraySettingCount)) return str();
  return store_->get_array_value(id, index);
}

bool gui_object::setting_bool(int id, int index) {
  if (store_ == nullptr) return false;
  unsigned limit = static_cast<unsigned>(index < 0 ? kScalarSettingCount : kArraySettingCount);
  if (static_cast<unsigned>(id) >= limit) return false;
  return store_->get_bool(id, index < 0 ? -1 : index);
}

int gui_object::current_identity() {
  str text = setting(sid::outgoing_identity);
  if (text.empty()) text = setting(sid::active_line);
  int n = text.to_int(0);
  return n >= 1 && n <= kIdentities ? n - 1 : 0;
}

int gui_object::current_identity_number() { return current_identity() + 1; }
