#pragma once
// What the files of the settings store share.

#include "core/log.h"
#include "core/str.h"
#include "settings/settings.h"

struct scalar_descriptor {
  int id;
  const char* name;
  const char* def;  // null: empty
  int need_reboot;
  int main;
  int net;
  int stack;
};

struct array_descriptor {
  int id;
  int first;
  int end;
  const char* name;
  const char* def;  // null: empty
  int need_reboot;
  int user;
  int fkey;
  int phonebook;
  int speeddial;
};

// The descriptor tables in catalogue order.
const scalar_descriptor* scalar_descriptors(int& count);
const array_descriptor* array_descriptors(int& count);

// The plain scan the name index replaces (kept for the benchmark).
int find_setting_linear(const settings& set, const str& name);

// Scalars that are never marked changed (mac, sip_port, outgoing_identity).
bool is_never_stored(int id);
// A root element the store reads as a settings document.
bool is_settings_document_root(const str& tag);
// Arrays kept in the function-key file.
bool is_fkey_file_array(int id);

// "******" for a masked name, else the value.
inline const str& log_value(const str& name, const str& value) {
  static const str stars("******");
  return settings::is_masked_name(name) ? stars : value;
}

// The placeholder listings show for a hidden secret.
extern const str kHiddenSecret;  // "********"

#define SET_LOG(level, ...)                                                          \
  do {                                                                               \
    if (log_get_level(LOG_MOD_SETTINGS) >= (level))                                  \
      log_printf((level), LOG_MOD_SETTINGS, __VA_ARGS__);                            \
  } while (0)

// Sends an LPCP request to lid: the words, " LPCP/1.1", a CSeq and, when
// setting_id names a scalar whose value is not empty, a Value header.
bool settings_lid_request(settings& set, const str& words, int setting_id);
// Sends SET_UBOOT_ENV with the variable and value.
bool settings_set_uboot_env(settings& set, const str& name, const str& value);
// Preset dial-plan rules for a country code, area code and host.
str settings_preset_dial_plan(const str& country, const str& area, const str& host);
