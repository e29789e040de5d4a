// Setting up the key records from their settings, and the subscriptions
// the keys ask for: a subscription several keys share is started once and
// ended when no key needs it any more.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "fkeys/replacement_plan.h"
#include "sip/sip_interface.h"
#include "settings/settings.h"

namespace {

constexpr int kKeySlots = 179;
constexpr int kModuleKeys = 42;
constexpr int kFirstModuleKey = 12;
// The identities' event-list entries (user_event_list_uri).
constexpr int kEventListGroup = 6;

bool complete(const SubscriptionKey& k) {
  return k.identity != 0 && !k.event.empty() && !k.target.empty() && !k.contact.empty();
}

bool event_list_server(gui_settings_view& settings, int identity) {
  str type = settings.setting(aid::user_server_type, identity);
  return (type == "broadsoft" || type == "metaswitch") && !settings.setting(aid::user_event_list_uri, identity).empty();
}

}  // namespace

void gui_fkey_actions::complete_key_subscription(FkeyDefinition& definition) {
  SubscriptionKey k = definition.GetSubscriptionKey();
  if (k.event.empty() || k.target.empty() || !k.contact.empty()) return;
  str uri = make_dial_uri(k.target, k.identity - 1).trim(str("<>"));
  if (uri.empty()) return;
  k.target = uri;
  k.contact = uri;
  definition.SetSubscriptionKey(k);
}

// A plain entry (a number or URI) becomes the definition the replacement
// plan gives the identity's event list.
void gui_fkey_actions::load_event_list_entry(FkeyDefinition& record, int index, const str& text) {
  const str uri = make_dial_uri(text.trim(str("<>")), -1).trim(str("<>"));
  const str definition = services_.replacement_plan.ApplyToKey(str("user_event_list_uri"), uri, index + 1);
  record.Load(definition, 0, 0, true, definitions_);
}

void gui_fkey_actions::SetupKey(int index, int group) {
  FkeyDefinition* record = keys_.get_fkey(index, group);
  if (record == keys_.invalid_fkey()) return;
  str text = keys_.fkey_setting_text(index, group);
  int k = fkey_identity(index, group);
  int c = current_identity_number();
  bool event_list = event_list_server(settings_, k != 0 ? k : c);
  FkeyDefinition loaded(1);
  loaded.Load(text, k, c, event_list, definitions_);
  complete_key_subscription(loaded);
  bool changed = !loaded.GetSettingText().equals(record->GetSettingText(), false) || record->IsIdle() != loaded.IsIdle();
  if (changed) {
    record->Load(text, k, c, event_list, definitions_);
    set_fkey_identity(index, group, record->GetIdentity());
    if (group == 4 && !record->IsXmlDefinition() && !text.trim().starts_with("keyevent")) {
      str t = text.trim();
      str as_event = t.starts_with("key_event") ? str("keyevent") + t.substr(9) : str("keyevent ") + t;
      record->Load(as_event, k, c, true, definitions_);
    }
    if (group == kEventListGroup && !record->IsXmlDefinition() && !text.empty())
      load_event_list_entry(*record, index, text);
    complete_key_subscription(*record);
  }
  if (!keys_.fkey_setting_has_macro(index, group)) {
    str normal = record->GetSettingText();
    if (!normal.equals(text, true)) keys_.set_fkey_setting_text(index, group, normal);
  }
  if (!changed) return;
  const SubscriptionKey& key = record->GetSubscriptionKey();
  if (!complete(key) || keys_.key_subscriptions.contains(key)) return;
  if (key.identity < 1 || key.identity > kIdentities) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "Refusing to setup subscribtion with changing associated local identity\n");
    return;
  }
  keys_.key_subscriptions.push_back(key);
  services_.sip.subscribe_key(key);
}

void gui_fkey_actions::subscribe_expansion_keys(int from_settings) {
  if (from_settings != 0) keys_.settings_applied = true;
  if (keys_.expansion_module_type.empty() || keys_.expansion_module_count <= 0 || !keys_.settings_applied ||
      keys_.expansion_keys_set_up)
    return;
  keys_.expansion_keys_set_up = true;
  for (int i = kFirstModuleKey; i < kFkeys; ++i) {
    if (1 + (i - kFirstModuleKey) / kModuleKeys > keys_.expansion_module_count) break;
    SetupKey(i, 0);
  }
}

void gui_fkey_actions::release_key_subscription(const FkeyDefinition& definition, FkeyDefinition* record) {
  if (record == nullptr || record == keys_.invalid_fkey() || record->IsIdle()) return;
  FkeyDefinition replacement = definition;
  complete_key_subscription(replacement);
  const SubscriptionKey& s = record->GetSubscriptionKey();
  if (s == replacement.GetSubscriptionKey()) return;
  if (!complete(s) || !keys_.key_subscriptions.contains(s)) return;
  for (int slot = 0; slot < kKeySlots; ++slot) {
    int group = 7;
    int index = gui_keys::fkey_slot_to_index(slot, group);
    FkeyDefinition* other = keys_.get_fkey(index, group);
    if (other != record && other != keys_.invalid_fkey() && other->GetSubscriptionKey() == s) return;
  }
  unsubscribe_key(*record);
}

void gui_fkey_actions::unsubscribe_key(const FkeyDefinition& record) {
  const SubscriptionKey& s = record.GetSubscriptionKey();
  list<SubscriptionKey>& subscriptions = keys_.key_subscriptions;
  for (auto it = subscriptions.begin(); it.valid(); ++it) {
    if (!(*it == s)) continue;
    services_.sip.unsubscribe_key(s);
    subscriptions.erase(it);
    return;
  }
}
