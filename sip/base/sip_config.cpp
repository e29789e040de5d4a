#include "sip/base/sip_config.h"

#include "settings/settings.h"

namespace {
settings* installed = nullptr;
settings* registered = nullptr;
}  // namespace

settings* sip_settings() { return installed != nullptr ? installed : registered; }

void sip_use_settings(settings* store) { installed = store; }

sip_settings_registration::sip_settings_registration(settings& store) : store_(store), previous_(registered) {
  registered = &store;
}

sip_settings_registration::~sip_settings_registration() {
  if (registered == &store_) registered = previous_;
}

bool sip_setting_on(int id) {
  settings* s = sip_settings();
  return s != nullptr && s->get_on(id);
}

str sip_config::setting(int id) const { return store_ != nullptr ? store_->get_value(id) : str(); }

str sip_config::array_setting(int id, int index) const {
  return store_ != nullptr ? store_->get_array_value(id, index) : str();
}

bool sip_config::setting_on(int id) const { return store_ != nullptr && store_->get_on(id); }

bool sip_config::array_setting_on(int id, int index) const {
  return store_ != nullptr && store_->get_array_on(id, index);
}

int sip_config::setting_int(int id, int def) const { return store_ != nullptr ? store_->get_int(id, def) : def; }

const str& sip_config::setting_text(int id) const {
  return store_ != nullptr ? store_->get_raw_value(id) : StrConst::kEmpty;
}

const str& sip_config::array_setting_text(int id, int index) const {
  return store_ != nullptr ? store_->get_array_raw_value(id, index) : StrConst::kEmpty;
}
