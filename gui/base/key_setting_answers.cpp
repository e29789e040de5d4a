// The settings the key actions read and write by name.

#include "gui/base/key_setting_answers.h"

#include "gui/base/services.h"
#include "settings/settings.h"

bool key_setting_answers::setting_on(const char* name) {
  settings* set = settings_.store();
  return set != nullptr && settings_.setting_bool(set->find_setting(str(name)));
}

str key_setting_answers::setting(const char* name) {
  settings* set = settings_.store();
  return set != nullptr ? set->get_value_by_name(str(name)) : str();
}

str key_setting_answers::identity_setting(const char* name, int index) {
  settings* set = settings_.store();
  if (set == nullptr) return str();
  const int id = set->find_array_setting(str(name));
  return settings_.setting(static_cast<aid::array_setting_name>(id), index + 1);
}

void key_setting_answers::set_setting(const char* name, const str& value) {
  settings* set = settings_.store();
  if (set != nullptr) (void)set->set_by_name(str(name), value, 0);
}
