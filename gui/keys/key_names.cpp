// The keys' names and the settings that define them.


#include "gui/base/services.h"

namespace {

struct key_setting {
  const char* key;
  sid::setting_name setting;
};

// Searched just when the caller passes idle; otherwise these names match nothing and the key
// counts as having no setting.
const key_setting kNavigationKeys[] = {
    {"ENTER", sid::idle_ok_key_action}, {"CANCEL", sid::idle_cancel_key_action},
    {"UP", sid::idle_up_key_action},    {"DOWN", sid::idle_down_key_action},
    {"LEFT", sid::idle_left_key_action}, {"RIGHT", sid::idle_right_key_action},
};

const key_setting kFixedKeys[] = {
    {"HELP", sid::dkey_help},         {"QELT", sid::dkey_qelt},         {"REC", sid::dkey_record},
    {"CONFERENCE", sid::dkey_conf},   {"REDIAL", sid::dkey_redial},     {"DND", sid::dkey_dnd},
    {"TRANSFER", sid::dkey_transfer}, {"RECALL", sid::dkey_hold},       {"RETRIEVE", sid::dkey_retrieve},
    {"PHONE_BOOK", sid::dkey_directory}, {"DKEY_F1", sid::dkey_fkey1}, {"DKEY_F2", sid::dkey_fkey2},
    {"DKEY_F3", sid::dkey_fkey3},     {"DKEY_F4", sid::dkey_fkey4},     {"MENU", sid::dkey_menu},
    {"SETTINGS", sid::dkey_settings},
};

constexpr int kDndLed = 139;
constexpr int kHookLed = 150;

// Field `n` of a key definition: split at blanks, CR and LF; a quoted
// field loses its quotes.
str definition_field(const str& text, int n) {
  str f = text.field(n, ' ', false, true, true);
  // The length test keeps a lone quote character as it is, while a field of two quotes becomes
  // empty.
  if (f.length() >= 2 && f[0] == '"' && f[f.length() - 1] == '"') f = f.substr(1, f.length() - 2);
  return f;
}

bool starts_nocase(const str& text, const char* head) {
  str h(head);
  return text.length() >= h.length() && text.left(h.length()) == h;
}

}  // namespace

namespace key_names {

// Both ranges share one zero-based index: "P1" gives 0, "P12" 11, "EK1" 12 and "EK126" 137, the
// last of the function keys. The number is not checked against an upper bound here;
// is_function_key does that.
int parse_fkey_index(const str& key) {
  if ((key.length() == 2 || key.length() == 3) && starts_nocase(key, "P")) return key.substr(1).to_int(0) - 1;
  if (key.length() >= 3 && starts_nocase(key, "EK")) return key.substr(2).to_int(0) + 11;
  return -1;
}

int parse_led_key(const str& text) {
  if (text == "dnd") return kDndLed;
  if (text == "hook") return kHookLed;
  if (!text.is_number()) return -1;
  int n = text.to_int(0);
  // Names count from 1 and records from 0, so "1" gives 0 and "150" gives 149.
  return n >= 1 && n <= kHookLed ? n - 1 : -1;
}

str fkey_type(gui_settings_view& settings, int index) {
  return definition_field(settings.setting(aid::fkey, index), 0);
}

void fixed_key_definition(gui_settings_view& settings, bool idle, const str& key, str& type, str& value) {
  const key_setting* found = nullptr;
  if (idle)
    for (const key_setting& k : kNavigationKeys)
      if (found == nullptr && key == k.key) found = &k;
  for (const key_setting& k : kFixedKeys)
    if (found == nullptr && key == k.key) found = &k;
  // Leaves type and value as the caller set them, so a caller that tests them must start with
  // empty strings, as fixed_key_is_configured does.
  if (found == nullptr) return;
  str text = settings.setting(found->setting);
  type = definition_field(text, 0);
  value = definition_field(text, 1);
  // A definition that begins with "<" may contain blanks, so its whole text becomes the type, not
  // just the first field. For <a b> the type is first "<a" and then "<a b>"; value keeps the
  // second field, "b>".
  if (type.trim().starts_with("<")) type = text.trim();
}

bool fixed_key_is_configured(gui_settings_view& settings, bool idle, const str& key) {
  str type, value;
  fixed_key_definition(settings, idle, key, type, value);
  return !type.empty() || !value.empty();
}

bool is_function_key(gui_settings_view& settings, bool idle, const str& key) {
  // A short name beginning with P is decided by its number alone: "P12" passes, "P13" fails, and
  // the settings are not consulted.
  if ((key.length() == 2 || key.length() == 3) && starts_nocase(key, "P")) {
    int n = key.substr(1).to_int(0);
    return n >= 1 && n <= 12;
  }
  if (fixed_key_is_configured(settings, idle, key)) return true;
  if (key.length() >= 3 && starts_nocase(key, "EK")) {
    int n = key.substr(2).to_int(0);
    return n >= 1 && n <= 126;
  }
  return false;
}

}  // namespace key_names
