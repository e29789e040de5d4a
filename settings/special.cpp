// Names that stand for several settings, older names of settings and old
// key action words in values.

#include "settings/adapters.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "xml/xml_tree.h"

namespace {

// Names that a whole identity set of array settings answers to.
bool is_all_identities_name(const str& name) {
  return name == "dnd_mode" || name == "dfks" || name == "publish_presence";
}

const str kF_R("F_R");
const str kF_FLASH("F_FLASH");
const str kF_HOLD("F_HOLD");

}  // namespace

str normalize_key_names(const str& value) {
  str out = replace_word(value, kF_R, kF_HOLD);
  if (out != value) return out;
  out = replace_word(value, kF_FLASH, kF_HOLD);
  if (out != value) return out;
  return value;
}

bool settings::set_special_by_name(str& name, int index, str& value) {
  value = normalize_key_names(value);
  if (name == "server_managed_dnd_state" && index >= 1 &&
      get_bool(aid::using_server_managed_dnd, index)) {
    name = "dnd_mode";
    return false;
  }
  if (name == "vlan" && index < 0) {
    set_vlan_pair(value);
    return true;
  }
  if (is_all_identities_name(name) && index < 0) {
    int id = find_array_setting(name);
    for (int n = 1; n <= kIdentityCount; ++n) set_array_value(id, n, value);
    return true;
  }
  if (name == "show_line_info") return true;
  if (name == "headset_device") {
    set_value(sid::headset_active, value == "headset_rj" ? StrConst::kOn : StrConst::kOff);
    return true;
  }
  return false;
}

bool settings::read_special_setting(xml_tree& element, str& name, str& value, str perm,
                                    int encoding, const str& index_text, bool unmarked) {
  value = normalize_key_names(value);
  if (name == "user_presence_only") {
    name = "hide_identity";
    bool one_byte = encoding != 0;
    xml_tree voice(str("is_voice_identity"), parse_bool(value, false) ? StrConst::kFalse : StrConst::kTrue,
                   one_byte);
    for (auto it = element.GetAttributeList().begin(); it.valid(); ++it)
      voice.SetAttribute(it->name, element.GetAttribute(it->name, one_byte), one_byte);
    read_phone_setting(voice, one_byte);
    return false;
  }
  if (name == "server_managed_dnd_state") {
    int index = index_text.is_number() ? index_text.trim().to_int(-1) : -1;
    if (index >= 1 && get_bool(aid::using_server_managed_dnd, index)) {
      name = "dnd_mode";
      return false;
    }
  }
  if (is_all_identities_name(name) && index_text.empty()) {
    int id = find_array_setting(name);
    array_setting& a = arrays_[id];
    for (int n = 1; n <= kIdentityCount; ++n) {
      setting_value* e = a.element(n);
      if (e != nullptr) read_one_array_setting(*e, value, perm, a.name + str(n, 0), id, n, unmarked);
    }
    return true;
  }
  if (name == "show_line_info") return true;
  return false;
}

void settings::replace_and_store(const str& value, const str& old_word, const str& new_word, int id,
                                 int index) {
  str result = replace_word(value, old_word, new_word);
  if (result == value) return;
  if (index < 0)
    set_value(id, result);
  else
    set_array_value(id, index, result);
}

void settings::set_vlan_pair(const str& value) {
  str first, second;
  if (!value.empty()) {
    value.split_at(" ", first, second);
    first = first.trim();
    second = second.trim();
  }
  if (value.empty() || !first.is_number() || !second.is_number()) {
    first = str();
    second = str();
  }
  set_value(sid::vlan_id, first);
  set_value(sid::vlan_qos, second);
}

void settings::migrate_key_names() {
  static const char* const kRules[][2] = {
      {"F_UP", "F_PREV_ID"}, {"F_DOWN", "F_NEXT_ID"}, {"F_HELP", "F_SUPPORT"}};
  auto fix = [this](int id, int index) {
    str value = index < 0 ? get_value(id) : get_array_value(id, index);
    for (const auto& rule : kRules) replace_and_store(value, rule[0], rule[1], id, index);
  };
  int count = 0;
  const scalar_descriptor* table = scalar_descriptors(count);
  for (int i = 0; i < count; ++i) {
    int id = table[i].id;
    if ((id >= sid::idle_ok_key_action && id <= sid::idle_right_key_action) ||
        (id >= sid::dkey_record && id <= sid::dkey_dnd) ||
        (id >= sid::gui_fkey1 && id <= sid::gui_fkey4))
      fix(id, -1);
  }
  for (int k = 0; k <= 137; ++k) fix(aid::fkey, k);
  for (int n = 1; n <= kIdentityCount; ++n) {
    str v = get_array_value(aid::redirect_identity_allways, n);
    if (v == "true" || v == "on" || v == "yes" || v == "1" || v == "false" || v == "off" ||
        v == "no" || v == "0")
      set_array_value(aid::redirect_identity_allways, n, str());
  }
  if (host_ != nullptr) host_->reset_codec_priority_lists();
  if (get_value(sid::phone_type).empty()) set_value(sid::phone_type, "qelt456");
  if (led_migration_pending) {
    led_migration_pending = false;
    str on = get_value(sid::led_on);
    str fast = get_value(sid::led_blink_fast);
    str medium = get_value(sid::led_blink_medium);
    str slow = get_value(sid::led_blink_slow);
    const str phone("Phone");
    if (!on.contains(phone, true) && !fast.contains(phone, true) && !medium.contains(phone, true) &&
        !slow.contains(phone, true)) {
      set_value(sid::led_on, on + " PhoneHasMissedCalls");
      set_value(sid::led_blink_slow, slow + " CurrentIdentityHasVoiceMessages PhoneHasVoiceMessages");
      set_value(sid::led_blink_fast,
                fast + " PhoneHasCallInStateRinging PhoneHasMonitoringLineKeyInStateRinging");
      set_value(sid::led_green, get_value(sid::led_green));
      set_value(sid::led_red, get_value(sid::led_red));
      set_value(sid::led_orange, get_value(sid::led_orange));
    }
    if (message_led_other_off)
      set_value(sid::led_message_usage, "CurrentIdentityHasVoiceMessages PhoneHasVoiceMessages");
  }
  if (pending_vlan) {
    pending_vlan = false;
    set_vlan_pair(pending_vlan_value);
  }
  if (pending_headset_device) {
    pending_headset_device = false;
    set_value(sid::headset_active,
              pending_headset_device_value == "headset_rj" ? StrConst::kOn : StrConst::kOff);
  }
  if (get_value(sid::firmware_status) == "failed") {
    set_value(sid::firmware_status, str());
    set_value(sid::swupd_failed, "true");
  }
}
