#include "sip/base/sip_config.h"

#include "settings/settings.h"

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
