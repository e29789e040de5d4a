// Prompts for credentials a server asked for: an identity's SIP password
// after a challenge, the HTTP client's user or phone number, and two-step
// user-and-password chains answered to a callback.

#include "core/log.h"
#include "crypto/digest.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kNoIdentity = -42;
const char kEmptyRealm[] = "empty realm";

bool valid_identity(int n) { return n >= 1 && n <= gui_object::kIdentities; }

}  // namespace

void gui_object::challenge_user(int index, const str& realm) {
  if (index < 0 || index >= kIdentities) return;
  const str text = realm.empty() ? str(kEmptyRealm) : realm;
  if (store_ != nullptr) store_->set_array_value(aid::auth_tmp_realm, index + 1, text);
  if (state != gui_state::wizard && state != gui_state::edit) {
    prompt_credentials(state, index + 1, text);
  } else if (log_get_level(LOG_MOD_PHN) >= LOG_INFO) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "gui_object::challenge_user: Challenge User but wrong state %d\n",
               gui_state_number(state));
  }
}

void gui_object::prompt_credentials(gui_state return_state, int n, const str& realm) {
  edit_buffer.clear();
  edit_title = get_text(1138) + ":";
  if (valid_identity(n)) {
    edit_hint = setting(aid::user_name, n) + "@" + setting(aid::user_host, n);
    edit_identity = n;
    edit_name = str("auth_tmp_pass") + str(n, 0);
  } else {
    edit_hint = " (" + realm + ")";
    edit_identity = kNoIdentity;
    edit_name.clear();
  }
  edit_return_state = return_state;
  edit_choice = 11;
  edit_cursor = 0;
  const str hint = edit_hint, title = edit_title, name = edit_name;
  const int identity = edit_identity;
  goto_state(gui_state::edit);
  edit_hint = hint;
  edit_title = title;
  edit_name = name;
  edit_identity = identity;
}

// The typed password becomes the identity's digest hash for the realm
// that asked; the clear text never reaches the stored settings.
void gui_object::apply_realm_credentials(int n) {
  if (!valid_identity(n) || store_ == nullptr) return;
  const str realm = setting(aid::auth_tmp_realm, n);
  if (realm.empty()) {
    if (log_get_level(LOG_MOD_PHN) >= 2) log_printf(2, LOG_MOD_PHN, "Realm of line %d not found\n", n);
    return;
  }
  const str password = setting(aid::auth_tmp_pass, n);
  store_->set_array_value(aid::auth_tmp_pass, n, str(), true, false, true);
  store_->set_array_value(aid::auth_tmp_realm, n, str());
  str user = setting(aid::user_pname, n);
  if (user.empty()) user = setting(aid::user_name, n);
  const str digest_realm = realm == kEmptyRealm ? str() : realm;
  store_->set_array_value(aid::user_hash, n, md5_hex(user + ":" + digest_realm + ":" + password));
  store_->set_array_value(aid::user_pass, n, str());
  links_.sip.register_identities(str(n - 1, 0), false, false);
}

void gui_object::prompt_http_client_user(int mode, const str& text) {
  number_entry_timer.stop();
  edit_name = "HTTP_CLIENT_USER";
  edit_title = get_text(125);
  input_mode = 1;
  if (mode == 1) {
    edit_name = "HTTP_CLIENT_PHONE_NUM";
    edit_title = get_text(1249);
    input_mode = 0;
  }
  edit_buffer = text;
  edit_choice = 4;
  edit_cursor = edit_buffer.length();
  edit_return_state = state;
  const str name = edit_name, title = edit_title;
  goto_state(gui_state::edit);
  edit_name = name;
  edit_title = title;
}

void gui_object::queue_credential_steps(int input, const str& user_title, const str& user_value,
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
  const str name = edit_name, title = edit_title, value = edit_buffer;
  const gui_state back = edit_return_state;
  const int kind = edit_choice, mode = input_mode;
  goto_state(gui_state::edit);
  edit_name = name;
  edit_title = title;
  edit_buffer = value;
  edit_cursor = value.length();
  edit_return_state = back;
  edit_choice = kind;
  input_mode = mode;
}

void gui_object::request_user_and_password(credentials_callback callback, void* context, const str& user_default,
                                           const str& password_default, const str& prefix) {
  edit_request_callback = nullptr;
  edit_callback = nullptr;
  edit_credentials_callback = callback;
  edit_credentials_context = context;
  queue_credential_steps(1, prefix + " " + get_text(125), user_default, prefix + " " + get_text(126),
                         password_default, str("user"), str("pwd"));
}

void gui_object::request_login(const str& context, bool (*callback)(const str&, const str&, int)) {
  edit_request_callback = nullptr;
  edit_credentials_callback = nullptr;
  edit_credentials_context = nullptr;
  edit_callback = callback;
  queue_credential_steps(0, get_text(1249), str(), get_text(1250), str(), "user:" + context, "pwd:" + context);
}
