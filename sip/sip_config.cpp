#include "sip/sip_config.h"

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

str sip_setting(int id) {
  settings* s = sip_settings();
  return s != nullptr ? s->get_value(id) : str();
}

str sip_array_setting(int id, int index) {
  settings* s = sip_settings();
  return s != nullptr ? s->get_array_value(id, index) : str();
}

bool sip_setting_on(int id) { return parse_bool(sip_setting(id), false); }

bool sip_array_setting_on(int id, int index) { return parse_bool(sip_array_setting(id, index), false); }

int sip_setting_int(int id, int def) { return sip_setting(id).to_int(def); }

const str& sip_setting_text(int id) {
  settings* s = sip_settings();
  return s != nullptr ? s->get_raw_value(id) : StrConst::kEmpty;
}

const str& sip_array_setting_text(int id, int index) {
  settings* s = sip_settings();
  return s != nullptr ? s->get_array_raw_value(id, index) : StrConst::kEmpty;
}
