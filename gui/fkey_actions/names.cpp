// The GUI's vocabulary for keys (the names themselves are the keys'
// key_names): the identity a function key acts for, and running a key
// definition as that identity.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "gui/keys/key_names.h"
#include "settings/settings.h"

namespace {

constexpr int kFunctionKeyGroup = 0;
constexpr int kNoIdentityGroup = 1;

}  // namespace

int gui_fkey_actions::parse_fkey_index(const str& key) { return key_names::parse_fkey_index(key); }

bool gui_fkey_actions::is_function_key(const str& key) {
  return key_names::is_function_key(settings_, machine_.is_idle_state(), key);
}

void gui_fkey_actions::fixed_key_definition(const str& key, str& type, str& value) {
  key_names::fixed_key_definition(settings_, machine_.is_idle_state(), key, type, value);
}

bool gui_fkey_actions::fixed_key_is_configured(const str& key) {
  return key_names::fixed_key_is_configured(settings_, machine_.is_idle_state(), key);
}

str gui_fkey_actions::fkey_type(int index) { return key_names::fkey_type(settings_, index); }

int gui_fkey_actions::parse_led_key(const str& text) { return key_names::parse_led_key(text); }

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
  definition.RunAction(static_cast<KeyEvent>(event), key_runs_, identities_.usable_identity_address());
  if (!remembered.empty() && settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, remembered);
  return true;
}
