// The GUI's vocabulary for keys: function-key indexes, the settings that
// define the fixed and (in idle states) the navigation keys, a key
// setting's type and value, LED names, the identity a function key acts
// for, and running a key definition as that identity.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "settings/settings.h"

namespace {

struct key_setting {
  const char* key;
  sid::setting_name setting;
};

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
constexpr int kFunctionKeyGroup = 0;
constexpr int kNoIdentityGroup = 1;

// Field `n` of a key definition: split at blanks, CR and LF; a quoted
// field loses its quotes.
str definition_field(const str& text, int n) {
  str f = text.field(n, ' ', false, true, true);
  if (f.length() >= 2 && f[0] == '"' && f[f.length() - 1] == '"') f = f.substr(1, f.length() - 2);
  return f;
}

bool starts_nocase(const str& text, const char* head) {
  str h(head);
  return text.length() >= h.length() && text.left(h.length()) == h;
}

}  // namespace

int gui_fkey_actions::parse_fkey_index(const str& key) {
  if ((key.length() == 2 || key.length() == 3) && starts_nocase(key, "P")) return key.substr(1).to_int(0) - 1;
  if (key.length() >= 3 && starts_nocase(key, "EK")) return key.substr(2).to_int(0) + 11;
  return -1;
}

bool gui_fkey_actions::is_function_key(const str& key) {
  if ((key.length() == 2 || key.length() == 3) && starts_nocase(key, "P")) {
    int n = key.substr(1).to_int(0);
    return n >= 1 && n <= 12;
  }
  if (fixed_key_is_configured(key)) return true;
  if (key.length() >= 3 && starts_nocase(key, "EK")) {
    int n = key.substr(2).to_int(0);
    return n >= 1 && n <= 126;
  }
  return false;
}

void gui_fkey_actions::fixed_key_definition(const str& key, str& type, str& value) {
  const key_setting* found = nullptr;
  if (host_.is_idle_state())
    for (const key_setting& k : kNavigationKeys)
      if (found == nullptr && key == k.key) found = &k;
  for (const key_setting& k : kFixedKeys)
    if (found == nullptr && key == k.key) found = &k;
  if (found == nullptr) return;
  str text = settings_.setting(found->setting);
  type = definition_field(text, 0);
  value = definition_field(text, 1);
  if (type.trim().starts_with("<")) type = text.trim();
}

bool gui_fkey_actions::fixed_key_is_configured(const str& key) {
  str type, value;
  fixed_key_definition(key, type, value);
  return !type.empty() || !value.empty();
}

str gui_fkey_actions::fkey_type(int index) { return definition_field(settings_.setting(aid::fkey, index), 0); }

int gui_fkey_actions::parse_led_key(const str& text) {
  if (text == "dnd") return kDndLed;
  if (text == "hook") return kHookLed;
  if (!text.is_number()) return -1;
  int n = text.to_int(0);
  return n >= 1 && n <= kHookLed ? n - 1 : -1;
}

int gui_fkey_actions::fkey_identity(int index, int group) {
  if (index < 0 || (group != kFunctionKeyGroup && group != kNoIdentityGroup)) return 0;
  if (group == kNoIdentityGroup) return 0;
  str text = settings_.setting(aid::fkey_context, index);
  if (!text.is_number()) return 0;
  int n = text.to_int(0);
  return n >= 1 && n <= kIdentities ? n : 0;
}

void gui_fkey_actions::set_fkey_identity(int index, int group, int identity) {
  if (index < 0 || group != kFunctionKeyGroup || identity < 0 || identity > kIdentities || settings_.store() == nullptr)
    return;
  settings_.store()->set_array_value(aid::fkey_context, index, identity == 0 ? str("active") : str(identity, 0));
}

bool gui_fkey_actions::run_fkey_action_as_identity(FkeyDefinition& definition, int event) {
  int identity = definition.GetIdentity();
  str remembered;
  if (identity >= 1 && identity <= kIdentities && settings_.store() != nullptr) {
    remembered = settings_.setting(sid::outgoing_identity);
    settings_.store()->set_value(sid::outgoing_identity, str(identity, 0));
  }
  definition.RunAction(static_cast<KeyEvent>(event), host_.definitions(), host_.usable_identity_address());
  if (!remembered.empty() && settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, remembered);
  return true;
}
