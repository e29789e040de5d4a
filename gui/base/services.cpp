// The settings view's reads.

#include "gui/base/services.h"

#include "gui/base/setting_reads.h"
#include "settings/language.h"
#include "settings/settings.h"

str gui_settings_view::setting(sid::setting_name id) {
  return store_ != nullptr ? store_->get_value(id) : str();
}

str gui_settings_view::setting(aid::array_setting_name id, int index) {
  return store_ != nullptr ? store_->get_array_value(id, index) : str();
}

str gui_settings_view::raw_setting(aid::array_setting_name id, int index) {
  return store_ != nullptr ? store_->get_array_raw_value(id, index) : str();
}

str gui_settings_view::setting_or_empty(int id, int index) {
  return gui_settings::setting_or_empty(store_, id, index);
}

bool gui_settings_view::setting_bool(int id, int index) { return gui_settings::setting_bool(store_, id, index); }

str gui_settings_view::text_by_key(const str& key) { return get_text_by_key(key); }
