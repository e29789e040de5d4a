// Requests the settings store sends to lid, through its host.

#include "core/text_util.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"

bool settings_lid_request(settings& set, const str& words, int setting_id) {
  return set.host() != nullptr && set.host()->send_lid_request(words, setting_id);
}

bool settings_set_uboot_env(settings& set, const str& name, const str& value) {
  return set.host() != nullptr && set.host()->set_uboot_env(name, value);
}

str settings_preset_dial_plan(const str& country, const str& area, const str& host) {
  return preset_dial_plan(country, area, host);
}
