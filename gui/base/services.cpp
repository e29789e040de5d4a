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

str gui_settings_view::element_name(int id, int index) { return gui_settings::element_name(store(), id, index); }

void gui_settings_view::store_value(sid::setting_name id, const str& value) {
  if (settings* s = store()) s->set_value(id, value);
}

void gui_settings_view::store_array_value(aid::array_setting_name id, int index, const str& value) {
  if (settings* s = store()) s->set_array_value(id, index, value);
}

void gui_settings_view::request_store_to_flash(bool now) {
  if (settings* s = store()) s->RequestStoreToFlash(now);
}

int gui_settings_view::current_identity() {
  constexpr int kIdentities = 12;
  str text = setting(sid::outgoing_identity);
  if (text.empty()) text = setting(sid::active_line);
  int n = text.to_int(0);
  return n >= 1 && n <= kIdentities ? n - 1 : 0;
}
str gui_settings_view::text(int id) { return get_text(id); }
str gui_settings_view::text_by_key(const str& key) { return get_text_by_key(store_, key); }
str gui_settings_view::web_text_by_key(const str& key) { return get_web_text_by_key(store_, key); }

bool gui_settings_view::setting_by_name(const str& name, str& value, bool allow_passwords) {
  settings* s = store();
  if (s == nullptr) return false;
  int identity = current_identity() + 1;
  if (!allow_passwords && settings::is_password_name(name)) {
    str ignored;
    if (!s->get_by_name(name, ignored, identity, false)) return false;
    value.clear();
    return true;
  }
  return s->get_by_name(name, value, identity, allow_passwords);
}

bool gui_settings_view::set_setting_by_name(const str& name, const str& value) {
  settings* s = store();
  if (s == nullptr || !s->set_by_name(name, value, current_identity() + 1)) return false;
  s->RequestStoreToFlash(false);
  return true;
}

void gui_settings_view::toggle_setting_by_name(const str& name) {
  settings* s = store();
  if (s == nullptr) return;
  s->toggle_by_name(name);
  s->RequestStoreToFlash(false);
}
