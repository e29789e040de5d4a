// Requests the settings store sends to lid.

#include "core/text_util.h"
#include "phone/phone.h"
#include "settings/settings.h"
#include "settings/settings_private.h"

bool settings_lid_request(settings&, const str& words, int setting_id) {
  return send_lpcp_request(words, setting_id);
}

bool settings_set_uboot_env(const str& name, const str& value) { return set_uboot_env(name, value); }

str settings_preset_dial_plan(const str& country, const str& area, const str& host) {
  return preset_dial_plan(country, area, host);
}
