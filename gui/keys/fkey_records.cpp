// Function-key records: the key groups and their settings, key slots,
// resolving a key name to its record, and the type, value and identity a
// key's settings give.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"

namespace {

constexpr int kGroupCounts[7] = {138, 0, 6, 12, 4, 7, 12};
constexpr int kNoGroup = 7;

const sid::setting_name kNavigationSettings[6] = {sid::idle_ok_key_action,   sid::idle_cancel_key_action,
                                                  sid::idle_up_key_action,   sid::idle_down_key_action,
                                                  sid::idle_left_key_action, sid::idle_right_key_action};
const sid::setting_name kFixedSettings[12] = {
    sid::dkey_record, sid::dkey_retrieve, sid::dkey_redial,   sid::dkey_directory, sid::dkey_menu,     sid::dkey_conf,
    sid::dkey_hold,   sid::dkey_settings, sid::dkey_help,     sid::dkey_qelt,      sid::dkey_transfer, sid::dkey_dnd};
const sid::setting_name kSoftkeySettings[4] = {sid::gui_fkey1, sid::gui_fkey2, sid::gui_fkey3, sid::gui_fkey4};
const sid::setting_name kNavigationRemaps[6] = {sid::key_enter_remapped, sid::key_cancel_remapped,
                                                sid::key_up_remapped,    sid::key_down_remapped,
                                                sid::key_left_remapped,  sid::key_right_remapped};
const sid::setting_name kFixedRemaps[12] = {
    sid::key_record_remapped, sid::key_retrieve_remapped,   sid::key_redial_remapped, sid::key_directory_remapped,
    sid::key_menu_remapped,   sid::key_conference_remapped, sid::key_hold_remapped,   sid::key_settings_remapped,
    sid::key_help_remapped,   sid::key_qelt_remapped,       sid::key_transfer_remapped, sid::key_dnd_remapped};

// A number after `head` letters of a key name, -1 when it holds none.
int key_number(const str& key, int head) {
  str rest = key.substr(head);
  return rest.is_number() ? rest.to_int(-1) : -1;
}

}  // namespace

FkeyDefinition* gui_keys::invalid_fkey() { return &fixed_fkeys[kFixedFkeys - 1]; }

FkeyDefinition* gui_keys::get_fkey(int index, int group) {
  if (group < 0 || group >= kNoGroup) return invalid_fkey();
  if (index < 0 || index >= kGroupCounts[group]) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "Error@SetupKey: Cannot set up key of type %d, cause index is invalid (%d)\n",
               group, index);
    return invalid_fkey();
  }
  return &get_fkey_definition(index, group);
}

// Function keys only within the phone's twelve and the modules' 126 keys:
// "P13" or "EK127" name no key.
int gui_keys::key_to_fkey_index(const str& key, int& group) {
  group = 0;
  if ((key.length() == 2 || key.length() == 3) && key.starts_with("P")) {
    int n = key_number(key, 1);
    if (n >= 1 && n <= 12) return n - 1;
  } else if (key.length() >= 3 && key.starts_with("EK")) {
    int n = key_number(key, 2);
    if (n >= 1 && n <= kFkeys - 12) return n + 11;
  }
  static const char* const kSoftkeyNames[3] = {"F_REMOTE_F", "DKEY_F", "F"};
  for (const char* prefix : kSoftkeyNames) {
    str p(prefix);
    if (key.length() == p.length() + 1 && key.starts_with(p)) {
      int n = key[p.length()] - '0';
      if (n >= 1 && n <= 4) {
        group = 4;
        return n - 1;
      }
    }
  }
  for (int i = 0; i < 6; ++i)
    if (key == setting(kNavigationRemaps[i])) {
      group = 2;
      return i;
    }
  for (int i = 0; i < 12; ++i)
    if (key == setting(kFixedRemaps[i])) {
      group = 3;
      return i;
    }
  group = kNoGroup;
  return -1;
}

int gui_keys::fkey_slot_to_index(int slot, int& group) {
  struct range {
    int first, last, group;
  };
  static const range kSlots[] = {{0, 137, 0}, {138, 141, 4}, {142, 147, 2}, {148, 159, 3}, {160, 166, 5}, {167, 178, 6}};
  for (const range& r : kSlots)
    if (slot >= r.first && slot <= r.last) {
      group = r.group;
      return slot - r.first;
    }
  group = kNoGroup;
  return -1;
}

int gui_keys::fkey_setting_id(int index, int group, int& element) {
  element = -1;
  switch (group) {
    case 0:
      element = index;
      return aid::fkey;
    case 1:
      element = index;
      return -1;
    case 2:
      return index >= 0 && index < 6 ? kNavigationSettings[index] : -1;
    case 3:
      return index >= 0 && index < 12 ? kFixedSettings[index] : -1;
    case 4:
      return index >= 0 && index < 4 ? kSoftkeySettings[index] : -1;
    case 5:
      element = index;
      return aid::general_purpose_xml_descriptions;
    case 6:
      element = index + 1;
      return aid::user_event_list_uri;
    default:
      return -1;
  }
}

str gui_keys::fkey_setting_text(int index, int group) {
  int element = -1;
  int id = fkey_setting_id(index, group, element);
  str out;
  settings* store = settings_.store();
  if (id < 0 || store == nullptr) return out;
  store->get_any_value(id, element, out);
  return out;
}

void gui_keys::set_fkey_setting_text(int index, int group, const str& text) {
  int element = -1;
  int id = fkey_setting_id(index, group, element);
  settings* store = settings_.store();
  if (id < 0 || store == nullptr) return;
  store->set_any_value(text, id, element);
}

bool gui_keys::fkey_setting_has_macro(int index, int group) {
  int element = -1;
  int id = fkey_setting_id(index, group, element);
  settings* store = settings_.store();
  return id >= 0 && store != nullptr && store->needs_expansion(id, element);
}

bool gui_keys::is_shared_line(int identity) {
  if (identity < 1 || identity > kIdentityCount) return false;
  if (!setting_bool(aid::user_shared_line, identity)) return false;
  str type = setting(aid::user_server_type, identity);
  return type == "broadsoft" || type == "metaswitch";
}

str gui_keys::fkey_value(int index) {
  str f = setting(aid::fkey, index).field(1, ' ', false, true, true);
  if (f.length() >= 2 && f[0] == '"' && f[f.length() - 1] == '"') f = f.substr(1, f.length() - 2);
  return f;
}

str gui_keys::fkey_identity_text(int index) {
  if (index < 0) return str(current_identity_number(), 0);
  str text = setting(aid::fkey_context, index);
  return text == "active" ? str(current_identity_number(), 0) : text;
}

bool gui_keys::fkey_store(int index, int group, str& type, str& state, list<str>& variables, list<str>& arrays) {
  type = str();
  state = str();
  variables.clear();
  arrays.clear();
  FkeyDefinition* record = get_fkey(index, group);
  if (record == invalid_fkey()) return false;
  const VariableStore& store = record->Store();
  type = record->IsXmlDefinition() ? str("xml") : store.GetType();
  state = store.GetState();
  for (auto it = store.Variables().begin(); it.valid(); ++it) variables.push_back(it->key + " = " + it->value);
  for (auto it = store.Arrays().begin(); it.valid(); ++it)
    arrays.push_back(it->key + " = " + str::join(it->value, str(",")));
  return true;
}

bool gui_keys::is_function_key(const str& key) {
  return key_names::is_function_key(settings_, machine_.is_idle_state(), key);
}

bool gui_keys::fixed_key_is_configured(const str& key) {
  return key_names::fixed_key_is_configured(settings_, machine_.is_idle_state(), key);
}

void gui_keys::fixed_key_definition(const str& key, str& type, str& value) {
  key_names::fixed_key_definition(settings_, machine_.is_idle_state(), key, type, value);
}

str gui_keys::fkey_type(int index) { return key_names::fkey_type(settings_, index); }
