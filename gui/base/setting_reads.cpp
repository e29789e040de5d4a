// Settings by number, checked against the ranges texts may name.

#include "gui/base/setting_reads.h"

#include "settings/settings.h"

namespace {

// The scalar ids that settings texts may name by number: 0 to 548.
constexpr unsigned kGuiScalarIds = 549;

}  // namespace

namespace gui_settings {

str setting_or_empty(settings* store, int id, int index) {
  if (store == nullptr) return str();
  if (index < 0) {
    if (static_cast<unsigned>(id) >= kGuiScalarIds) return str();
    return store->get_value(id);
  }
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(kArraySettingCount)) return str();
  return store->get_array_value(id, index);
}

bool setting_bool(settings* store, int id, int index) {
  if (store == nullptr) return false;
  unsigned limit = static_cast<unsigned>(index < 0 ? kScalarSettingCount : kArraySettingCount);
  if (static_cast<unsigned>(id) >= limit) return false;
  return store->get_bool(id, index < 0 ? -1 : index);
}

str element_name(settings* store, int id, int index) {
  if (store == nullptr) return str();
  if (index < 0) return id >= 0 && id < kScalarSettingCount ? store->record(id).name : str();
  if (!store->array_in_range(id, index)) return str();
  const array_setting& a = store->array_record(id);
  return a.elements[index - a.first].name;
}

}  // namespace gui_settings
