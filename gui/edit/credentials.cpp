// Prompts for credentials a server asked for: an identity's SIP password
// after a challenge, the HTTP client's user or phone number, and two-step
// user-and-password chains answered to a callback.

#include "core/log.h"
#include "crypto/digest.h"
#include "gui/edit/edit.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kNoIdentity = -42;
const char kEmptyRealm[] = "empty realm";

bool valid_identity(int n) { return n >= 1 && n <= gui_edit::kIdentities; }

}  // namespace

void gui_edit::challenge_user(int index, const str& realm) {
  if (index < 0 || index >= kIdentities) return;
  const str text = realm.empty() ? str(kEmptyRealm) : realm;
  settings* store = settings_.store();
  if (store != nullptr) store->set_array_value(aid::auth_tmp_realm, index + 1, text);
  const gui_state state = machine_.state;
  if (state != gui_state::wizard && state != gui_state::edit) {
    prompt_credentials(state, index + 1, text);
  } else if (log_get_level(LOG_MOD_PHN) >= LOG_INFO) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "gui_object::challenge_user: Challenge User but wrong state %d\n",
               gui_state_number(state));
  }
}

void gui_edit::prompt_credentials(gui_state return_state, int n, const str& realm) {
  edit_prompt prompt;
  prompt.kind = 11;
  prompt.title = get_text(1138) + ":";
  if (valid_identity(n)) {
    prompt.hint = setting(aid::user_name, n) + "@" + setting(aid::user_host, n);
    prompt.identity = n;
    prompt.purpose = str("auth_tmp_pass") + str(n, 0);
  } else {
    prompt.hint = " (" + realm + ")";
    prompt.identity = kNoIdentity;
  }
  prompt.return_state = return_state;
  open_prompt(prompt);
}

// The typed password becomes the identity's digest hash for the realm
// that asked; the clear text never reaches the stored settings.
void gui_edit::apply_realm_credentials(int n) {
  settings* store = settings_.store();
  if (!valid_identity(n) || store == nullptr) return;
  const str realm = setting(aid::auth_tmp_realm, n);
  if (realm.empty()) {
    if (log_get_level(LOG_MOD_PHN) >= 2) log_printf(2, LOG_MOD_PHN, "Realm of line %d not found\n", n);
    return;
  }
  const str password = setting(aid::auth_tmp_pass, n);
  store->set_array_value(aid::auth_tmp_pass, n, str(), true, false, true);
  store->set_array_value(aid::auth_tmp_realm, n, str());
  str user = setting(aid::user_pname, n);
  if (user.empty()) user = setting(aid::user_name, n);
  const str digest_realm = realm == kEmptyRealm ? str() : realm;
  store->set_array_value(aid::user_hash, n, md5_hex(user + ":" + digest_realm + ":" + password));
  store->set_array_value(aid::user_pass, n, str());
  services_.sip.register_identities(str(n - 1, 0), false, false);
}

void gui_edit::prompt_http_client_user(int mode, const str& text) {
  events.raise(&edit_events::number_entry_interrupted);
  edit_prompt prompt;
  prompt.purpose = "HTTP_CLIENT_USER";
  prompt.title = get_text(125);
  prompt.input_mode = text_mode::lower;
  if (mode == 1) {
    prompt.purpose = "HTTP_CLIENT_PHONE_NUM";
    prompt.title = get_text(1249);
    prompt.input_mode = text_mode::digits;
  }
  prompt.text = text;
  prompt.kind = 4;
  prompt.hint = edit_hint;
  prompt.identity = edit_identity;
  prompt.return_state = machine_.state;
  open_prompt(prompt);
}

void gui_edit::queue_credential_steps(text_mode input, const str& user_title, const str& user_value,
                                      const str& password_title, const str& password_value, const str& user_tag,
                                      const str& password_tag) {
  challenges.clear();
  challenge_entry step;
  step.mode = 4;
  step.input_mode = input;
  step.target = "callback";
  step.return_state = dialog_return_state;
  step.title = user_title;
  step.initial = user_value;
  step.tag = user_tag;
  challenges.push_back(step);
  step.mode = 11;
  step.title = password_title;
  step.initial = password_value;
  step.tag = password_tag;
  challenges.push_back(step);
  challenge_entry chain;
  chain.target = "chain";
  start_edit_request(chain);
  edit_prompt prompt;
  prompt.kind = edit_choice;
  prompt.purpose = edit_name;
  prompt.title = edit_title;
  prompt.hint = edit_hint;
  prompt.text = edit_buffer;
  prompt.input_mode = input_mode;
  prompt.identity = edit_identity;
  prompt.return_state = edit_return_state;
  prompt.keep_text = true;
  open_prompt(prompt);
}

void gui_edit::request_user_and_password(credentials_callback callback, void* context, const str& user_default,
                                           const str& password_default, const str& prefix) {
  edit_request_callback = nullptr;
  edit_callback = nullptr;
  edit_credentials_callback = callback;
  edit_credentials_context = context;
  queue_credential_steps(text_mode::lower, prefix + " " + get_text(125), user_default, prefix + " " + get_text(126),
                         password_default, str("user"), str("pwd"));
}

void gui_edit::request_login(const str& context, bool (*callback)(const str&, const str&, int)) {
  edit_request_callback = nullptr;
  edit_credentials_callback = nullptr;
  edit_credentials_context = nullptr;
  edit_callback = callback;
  queue_credential_steps(text_mode::digits, get_text(1249), str(), get_text(1250), str(), "user:" + context,
                         "pwd:" + context);
}
