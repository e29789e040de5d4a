// Requests the settings store sends to lid.

#include "core/pending.h"
#include "phone/phone.h"
#include "settings/settings.h"
#include "settings/settings_private.h"

bool settings_lid_request(settings& set, const str& words, int setting_id) {
  if (words.empty()) return false;
  if (the_phone == nullptr) return false;
  str message = words + " LPCP/1.1\r\nCSeq: " + str(the_phone->next_cseq(), 0) + "\r\n";
  if (setting_id >= 0 && setting_id < kScalarSettingCount) {
    str value = set.get_value(setting_id);
    if (!value.empty()) message += str("Value: ") + value + "\r\n";
  }
  message += "\r\n";
  the_phone->send_lpcp(message);
  return true;
}

bool settings_set_uboot_env(const str& name, const str& value) {
  if (name.empty() || value.empty() || the_phone == nullptr) return false;
  str message = str("SET_UBOOT_ENV LPCP/1.1\r\nCSeq: ") + str(the_phone->next_cseq(), 0) +
                "\r\nSetting: " + name + "\r\nValue: " + value + "\r\n\r\n";
  the_phone->send_lpcp(message);
  return true;
}

str settings_preset_dial_plan(const str&, const str&, const str&) {
  PENDING("preset_dial_plan");
  return str();
}
