// The one-line value editor (Edit state): which characters a field takes,
// what the cursor keys do, how the field is drawn, and where a confirmed
// value goes (a setting, a callback, the HTTP client, the keyboard lock,
// an identity's credentials).

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/base/selection_list.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webclient/webclient.h"

void split_indexed_name(const str& name, str& base, str& index);

namespace {

constexpr int kEditIdleMs = 120000;
constexpr int kAdminLockoutMs = 3000;
constexpr int kAdminLeaveFailures = 3;
// From this many wrong administrator passwords in a row (kept across
// restarts) every further entry is refused until a minute has passed.
constexpr int kAdminRefuseFailures = 5;
constexpr int kAdminRefuseMs = 60000;
constexpr int kWrongPasswordText = 791;

const int kSoftOk = 1, kSoftCancel = 2, kSoftLeft = 3, kSoftRight = 4, kSoftClear = 7, kSoftBack = 8;

str& remembered_http_user() {
  static str user;
  return user;
}

int& last_drawn_length() {
  static int n = 42;
  return n;
}

int& last_drawn_cursor() {
  static int n = 42;
  return n;
}

bool key_is(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

bool starts(const str& text, const char* prefix) {
  int n = static_cast<int>(__builtin_strlen(prefix));
  return text.length() >= n && text.left(n) == prefix;
}

str auth_tmp_pass_name(int identity) { return str("auth_tmp_pass") + str(identity, 0); }

}  // namespace

bool gui_edit::edit_choice_is_selection() const {
  return (edit_choice >= 5 && edit_choice <= 9) || edit_choice == 18;
}

void gui_edit::start_edit_request(const challenge_entry& request_in) {
  challenge_entry request = request_in;
  if (request.target == "chain") {
    if (challenges.empty()) return;
    request = challenges.front();
    challenges.pop_front();
  }
  edit_choice = request.mode;
  input_mode = request.input_mode;
  edit_name = request.target;
  edit_return_state = request.return_state;
  edit_title = request.title;
  edit_buffer = request.initial;
  edit_cursor = edit_buffer.length();
  edit_request_callback = request.callback;
  edit_result = request.tag;
}

void gui_edit::return_from_edit() {
  if (machine_.state != gui_state::edit) return;
  if (edit_return_state == gui_state::edit) machine_.goto_best_state(true);
  else machine_.goto_state(edit_return_state);
}

void gui_edit::edit_cancel_timeout(void* edit, void*) {
  static_cast<gui_edit*>(edit)->key_on_edit(str("CANCEL"));
  static_cast<gui_edit*>(edit)->machine_.DisplayState(true);
}

void gui_edit::edit_idle_timeout(void* edit, void*) {
  gui_edit* e = static_cast<gui_edit*>(edit);
  e->events.raise(&edit_events::left_unused);
  e->machine_.goto_best_state(true);
}

str gui_edit::edit_choice_label(int index) const {
  if (edit_choice_list == nullptr || index < 0 || index >= edit_choice_count) return str();
  return get_text(edit_choice_list[index].text);
}

int gui_edit::edit_choice_label_index() const {
  for (int i = 0; i < edit_choice_count; ++i)
    if (edit_buffer == edit_choice_label(i)) return i;
  return -1;
}

void gui_edit::enter_on_edit() {
  events.raise(&edit_events::cursor_style_changed, 2);
  multitap_presses = 0;
  if (edit_choice == 5 && edit_buffer.empty()) edit_buffer = edit_choice_label(0);
  if (edit_choice == 8) edit_buffer = get_text(parse_bool(edit_buffer, true) ? 92 : 93);
  if (edit_choice == 9) edit_buffer = get_text(parse_bool(edit_buffer, true) ? 90 : 91);
  TIMEOUT_START(inactivity_timer(), kEditIdleMs, edit_cancel_timeout, 0, this, nullptr);
  if (edit_choice == 6 || edit_choice == 7) {
    SelectionListCtx& selection_list = selection_list_;
    list<str> items = selection_list.items;
    list<str> values = selection_list.values;
    selection_list.set_selectable(true);
    selection_list.setup(0, 0, 128, 54, 9, items, values, 0, true, true, 0, true);
    int index = 0, found = 0;
    for (const str& v : values) {
      if (v == edit_buffer) {
        found = index;
        break;
      }
      ++index;
    }
    selection_list.down(found);
  }
  if (edit_name.empty() && !edit_title.empty()) selection_list_.set_title(edit_title);
}

void gui_edit::user_input_on_edit() { TIMEOUT_START(inactivity_timer(), kEditIdleMs, edit_idle_timeout, 0, this, nullptr); }

void gui_edit::leave_edit() {
  if ((edit_name == "HTTP_CLIENT_USER" || edit_name == "HTTP_CLIENT_PHONE_NUM") && services_.web_client != nullptr)
    services_.web_client->prompt_closed();
  inactivity_timer().stop();
  events.raise(&edit_events::cursor_style_timer_stopped);
  edit_message.clear();
  edit_title.clear();
  edit_identity = 0;
  redirect_entry_active = false;
  events.raise(&edit_events::pin_editor_left);
}

// Deletes the character before the cursor; false when there is none.
bool gui_edit::edit_back() {
  if (edit_cursor <= 0) return false;
  if (edit_cursor > edit_buffer.length()) edit_cursor = edit_buffer.length();
  int n = last_char_length(edit_buffer.left(edit_cursor));
  if (n <= 0) n = 1;
  edit_buffer = edit_buffer.left(edit_cursor - n) + edit_buffer.substr(edit_cursor);
  edit_cursor -= n;
  return true;
}

bool gui_edit::edit_cancel() {
  edit_cancelled = true;
  if (edit_name == "callback") {
    bool more = run_edit_callback(str(), false);
    if (more && !challenges.empty()) {
      challenge_entry next = challenges.front();
      challenges.pop_front();
      start_edit_request(next);
      return true;
    }
    return_from_edit();
    return false;
  }
  edit_buffer.clear();
  events.raise(&edit_events::dial_text_changed, str());
  edit_cursor = 0;
  if (starts(edit_name, "auth_tmp")) {
    settings* store = settings_.store();
    for (int i = 1; i <= kIdentities; ++i) {
      if (store == nullptr || !(edit_name == auth_tmp_pass_name(i))) continue;
      store->set_array_value(aid::auth_tmp_pass, i, str(), true, false, true);
      store->set_array_value(aid::auth_tmp_realm, i, str());
      break;
    }
  } else if (edit_name == "cmc_code") {
    events.raise(&edit_events::cmc_entry_ended);
  } else if (redirect_entry_active) {
    redirect_entry_active = false;
  } else if (edit_name == "reset_settings") {
    machine_.goto_state(gui_state::settings);
    return false;
  }
  return_from_edit();
  if (key_is(edit_name, {"HTTP_CLIENT_USER", "HTTP_CLIENT_PHONE_NUM", "HTTP_CLIENT_PW"})) {
    if (services_.web_client != nullptr) services_.web_client->restart_request("CANCELED", "CANCELED");
    remembered_http_user().clear();
  }
  return false;
}

bool gui_edit::run_edit_callback(const str& text, bool confirmed) {
  if (edit_request_callback != nullptr) return edit_request_callback(text, edit_result, confirmed ? 1 : 0) != 0;
  if (edit_credentials_callback != nullptr)
    return edit_credentials_callback(edit_credentials_context, text, edit_result, confirmed ? 1 : 0) != 0;
  if (edit_callback != nullptr) return edit_callback(text, edit_result, confirmed ? 1 : 0);
  return false;
}

void gui_edit::request_flash_store() {
  if (settings_.store() != nullptr) settings_.store()->RequestStoreToFlash(false);
}

// The selection value of choice 7: a state number within the state table
// goes there; "LDAP" and "ABS" start their searches. True when it left.
bool gui_edit::edit_selection_action(const str& value) {
  if (value == "LDAP" || value == "ABS") {
    machine_.screens().unhandled_key(value == "LDAP" ? str("F_DIRECTORY_SEARCH") : str("F_ABS"));
    return false;
  }
  if (value.empty() || !value.is_number()) return false;
  const gui_state target = gui_state_of_number(value.to_int(-1));
  if (value.length() > 2 || !is_gui_state(target)) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "Edit: no state %s to go to\n", value.c_str());
    return false;
  }
  machine_.goto_state(target);
  return true;
}

// Stores the text into the setting the key names (scalar, else indexed).
void gui_edit::store_edit_setting(const str& key, const str& text) {
  settings* store = settings_.store();
  if (store == nullptr || key.empty()) return;
  int id = store->find_setting(key);
  if (id != sid::no_setting) {
    store->set_value(id, text);
    return;
  }
  str base, index;
  split_indexed_name(key, base, index);
  int aid_ = base.empty() ? aid::no_array_setting : store->find_array_setting(base);
  if (aid_ != aid::no_array_setting) store->set_array_value(aid_, index.to_int(0), text);
}

void gui_edit::finish_edit() {
  settings* store = settings_.store();
  if (store != nullptr && starts(edit_name, "vlan") && setting(sid::vlan_id).empty() && !setting(sid::vlan_qos).empty())
    store->set_value(sid::vlan_id, "0");
  if (starts(edit_name, "auth_tmp") && store != nullptr) {
    for (int i = 1; i <= kIdentities; ++i)
      if (edit_name == auth_tmp_pass_name(i)) apply_realm_credentials(i);
  }
  return_from_edit();
  request_flash_store();
}

timeout& gui_edit::inactivity_timer() { return *events.ask(&edit_events::inactivity_timer, &own_inactivity_timer_); }

int gui_edit::admin_failures() const { return file_read(admin_failures_file).trim().to_int(0); }

void gui_edit::store_admin_failures(int n) const {
  if (n == admin_failures()) return;
  if (n == 0) file_remove(admin_failures_file);
  else write_file(admin_failures_file, str(n, 0));
}

// The administrator login or reset prompt: true keeps the editor open.
bool gui_edit::edit_admin_password(const str& text) {
  settings* store = settings_.store();
  int failures = admin_failures();
  const bool refused = failures >= kAdminRefuseFailures && admin_refused_until > clock_now_ms();
  const str password = setting(sid::admin_mode_password);
  if (!refused && !text.empty() && text.equals(password, true)) {
    store_admin_failures(0);
    if (store != nullptr && edit_name == "admin_mode_login" &&
        !settings_.setting_bool(sid::admin_mode, -1))
      store->set_value(sid::admin_mode, "on");
    edit_buffer.clear();
    edit_cursor = 0;
    finish_edit();
    return false;
  }
  show_wrong_password();
  edit_buffer.clear();
  edit_cursor = 0;
  if (!refused) {
    store_admin_failures(++failures);
    if (failures >= kAdminRefuseFailures) admin_refused_until = clock_now_ms() + kAdminRefuseMs;
  }
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Wrong administrator password (%d in a row)\n", failures);
  if (failures >= kAdminLeaveFailures)
    TIMEOUT_START(inactivity_timer(), kAdminLockoutMs, edit_idle_timeout, 0, this, nullptr);
  return true;
}

void gui_edit::show_wrong_password() { edit_message = get_text(kWrongPasswordText); }

void gui_edit::edit_redirect_target(const str& text) {
  settings* store = settings_.store();
  redirect_entry_active = false;
  if (store == nullptr || text.trim().empty()) return;
  if (edit_name == "redirect_number") {
    store->set_value(sid::redirect_number, text);
    store->set_value(sid::redirect_allways, "on");
  } else {
    str base, index;
    split_indexed_name(edit_name, base, index);
    if (edit_name.contains(str("redirect_identity_allways"))) {
      store->set_array_value(aid::redirect_identity_allways, index.to_int(0), text);
    } else if (edit_name.contains(str("server_managed_fwd_all_nr"))) {
      store->set_array_value(aid::server_managed_fwd_all_nr, index.to_int(0), text);
      store->set_array_value(aid::server_managed_fwd_all_state, index.to_int(0), "on");
    }
  }
}

// A user name element: "user@host" splits into name and host. True when
// the split went to the best state.
bool gui_edit::edit_user_name(const str& text) {
  settings* store = settings_.store();
  str base, index;
  split_indexed_name(edit_name, base, index);
  if (store == nullptr || base.empty() || store->find_array_setting(base) == aid::no_array_setting) return false;
  const int n = index.to_int(0);
  const int at = text.find('@');
  if (at < 0) {
    store->set_array_value(store->find_array_setting(base), n, text);
    return false;
  }
  str host = text.substr(at + 1).field(0, '@');
  if (host.empty()) {
    store->set_array_value(store->find_array_setting(base), n, text.left(text.length() - 1));
    return false;
  }
  store->set_array_value(aid::user_name, n, text.left(at));
  store->set_array_value(aid::user_host, n, host);
  machine_.goto_best_state(true);
  return true;
}

int gui_edit::wizard_step() const {
  const std::function<int()>& step = machine_.screens().screen_answers().wizard_step;
  return step ? step() : 0;
}

void gui_edit::edit_fkey_value(const str& text) {
  settings* store = settings_.store();
  const int n = edit_name.substr(4).to_int(-1);
  if (store == nullptr || !store->array_in_range(aid::fkey, n)) return;
  const str type = events.ask(&edit_events::fkey_type, str(), n);
  str value;
  if (!text.empty()) {
    static const char* const kPlainTypes[] = {"dtmf", "ivr", "url", "keyevent", "speed", "button", "none"};
    bool plain = false;
    for (const char* t : kPlainTypes) plain = plain || type == t;
    if (plain) {
      value = text;
    } else {
      const int identity = events.ask(&edit_events::fkey_identity_text, str(), n).to_int(0);
      value = events.ask(&edit_events::dial_uri, text, text, static_cast<unsigned>(identity - 1));
      if (type == "icom" && !value.contains(str("intercom")) && !value.empty() && value[value.length() - 1] == '>')
        value = value.left(value.length() - 1) + ";intercom=true>";
    }
  }
  store->set_array_value(aid::fkey, n, type + " " + value);
}

bool gui_edit::edit_confirm() {
  const str text = edit_buffer;
  if (edit_name.empty()) return edit_confirm_unnamed();
  if (edit_name == "cmc_code") return edit_confirm_cmc(text);
  if (edit_name == "callback") return edit_confirm_callback(text);
  if (key_is(edit_name, {"HTTP_CLIENT_USER", "HTTP_CLIENT_PHONE_NUM", "HTTP_CLIENT_PW"}))
    return edit_confirm_http_client(text);
  if (edit_choice == 18 || edit_choice == 10 || (edit_choice >= 5 && edit_choice <= 9))
    return edit_confirm_choice(text);
  return edit_confirm_setting(text);
}

// A value without a setting: the caller reads edit_buffer, the selection
// made readable (true/false, the choice's value, "edit_choice:" index).
bool gui_edit::edit_confirm_unnamed() {
  if (edit_choice == 8 || edit_choice == 9) {
    edit_buffer = parse_bool(edit_buffer, true) ? "true" : "false";
  } else if (edit_choice == 5) {
    for (int i = 0; i < edit_choice_count; ++i)
      if (edit_buffer == edit_choice_label(i)) {
        edit_buffer = edit_choice_list[i].value;
        break;
      }
  } else if (edit_choice == 6) {
    edit_buffer = "edit_choice:" + str(selection_list_.selected_index(), 0);
  } else if (edit_choice == 7) {
    str item, value;
    selection_list_.get_selected(item, value);
    if (edit_selection_action(value)) return false;
  }
  return_from_edit();
  request_flash_store();
  return false;
}

bool gui_edit::edit_confirm_cmc(const str& text) {
  events.raise(&edit_events::cmc_code_entered, text);
  events.raise(&edit_events::cmc_entry_ended);
  edit_buffer.clear();
  return_from_edit();
  request_flash_store();
  return false;
}

// A callback's prompt; a queued challenge follows in the same editor.
bool gui_edit::edit_confirm_callback(const str& text) {
  if (text.empty()) {
    request_flash_store();
    return false;
  }
  if (run_edit_callback(text, true) && !challenges.empty()) {
    challenge_entry next = challenges.front();
    challenges.pop_front();
    start_edit_request(next);
    return true;
  }
  return_from_edit();
  request_flash_store();
  return false;
}

// The HTTP client's credentials: the user name (or phone number), then the
// password, which restarts the request.
bool gui_edit::edit_confirm_http_client(const str& text) {
  if (text.empty()) return false;
  if (edit_name == "HTTP_CLIENT_PW") {
    edit_buffer.clear();
    edit_cursor = 0;
    return_from_edit();
    if (services_.web_client != nullptr) services_.web_client->restart_request(remembered_http_user(), text);
    remembered_http_user().clear();
    return false;
  }
  remembered_http_user() = text;
  edit_title = get_text(edit_name == "HTTP_CLIENT_USER" ? 126 : 1250);
  edit_name = "HTTP_CLIENT_PW";
  edit_buffer.clear();
  edit_cursor = 0;
  edit_choice = 11;
  return true;
}

// The selection kinds: an IP address (10), a choice or list (5 to 7), on
// or off (8, 9); 18 only confirms.
bool gui_edit::edit_confirm_choice(const str& text) {
  settings* store = settings_.store();
  if (edit_choice == 10) {
    edit_store_address(text);
  } else if (edit_choice >= 5 && edit_choice <= 7) {
    str value = text;
    if (edit_choice == 5) {
      for (int i = 0; i < edit_choice_count; ++i) {
        if (text != edit_choice_label(i)) continue;
        value = edit_choice_list[i].value;
        break;
      }
    } else {
      str item;
      selection_list_.get_selected(item, value);
    }
    if (store != nullptr && store->find_setting(edit_name) != sid::no_setting)
      store->set_value(store->find_setting(edit_name), value);
    if (edit_choice == 6) edit_buffer = "edit_choice:" + str(selection_list_.selected_index(), 0);
    if (edit_choice == 7 && edit_selection_action(value)) return false;
  } else if (edit_choice == 8 || edit_choice == 9) {
    edit_store_on_off(parse_bool(text, true));
  }
  return_from_edit();
  request_flash_store();
  return false;
}

// An address setting; "0.0.0.0" for an unset one leaves it unset.
void gui_edit::edit_store_address(const str& text) {
  settings* store = settings_.store();
  if (store == nullptr) return;
  int id = store->find_setting(edit_name);
  if (id == sid::no_setting) return;
  str address = strip_ip_address(text);
  store->set_value(id, store->get_value(id).empty() && address == "0.0.0.0" ? str() : address);
}

// A scalar setting takes "true" or "false", an indexed one "on" or "off".
void gui_edit::edit_store_on_off(bool on) {
  settings* store = settings_.store();
  if (store == nullptr) return;
  int id = store->find_setting(edit_name);
  if (id != sid::no_setting) {
    store->set_value(id, on ? "true" : "false");
    return;
  }
  str base, index;
  split_indexed_name(edit_name, base, index);
  int aid_ = base.empty() ? aid::no_array_setting : store->find_array_setting(base);
  if (aid_ != aid::no_array_setting) store->set_array_value(aid_, index.to_int(0), on ? "on" : "off");
}

// A text stored under the setting the editor names, with the special
// meanings of key labels and values, account names, PINs, the
// administrator password, forwarding targets and realm passwords.
bool gui_edit::edit_confirm_setting(const str& text) {
  settings* store = settings_.store();
  if (starts(edit_name, "fkey_label")) {
    const int n = edit_name.substr(10).to_int(-1);
    if (store != nullptr && n >= 0) store->set_array_value(aid::fkey_label, n, text);
  } else if (starts(edit_name, "fkey")) {
    edit_fkey_value(text);
  } else if (starts(edit_name, "user_name")) {
    if (edit_user_name(text)) return true;
  } else if (starts(edit_name, "user_host")) {
    store_edit_setting(edit_name, text);
    if (store != nullptr) store->notify_identities();
  } else if (starts(edit_name, "_PIN_")) {
    return !events.ask(&edit_events::pin_check, false, text);
  } else if (edit_name == "admin_mode_login" || edit_name == "reset_settings") {
    return edit_admin_password(text);
  } else if (redirect_entry_active) {
    edit_redirect_target(text);
  } else if (starts(edit_name, "auth_tmp")) {
    // The typed password stays in memory: apply_realm_credentials turns it
    // into the identity's digest hash.
    str base, index;
    split_indexed_name(edit_name, base, index);
    if (store != nullptr && store->find_array_setting(base) == aid::auth_tmp_pass)
      store->set_array_value(aid::auth_tmp_pass, index.to_int(0), text, true, false, true);
  } else {
    store_edit_setting(edit_name, text);
  }
  finish_edit();
  return false;
}

bool gui_edit::edit_cursor_key(const str& key) {
  const bool right = key_is(key, {"RIGHT", "F_RIGHT", "F_HALF_RIGHT"});
  if (edit_choice == 18) return false;
  if (edit_choice == 10) {
    edit_ip_address_key(key, edit_buffer, edit_cursor);
    return true;
  }
  if (edit_choice == 5) {
    const int count = edit_choice_count;
    if (count <= 0) return true;
    int i = edit_choice_label_index();
    if (i < 0) i = 0;
    else i = right ? (i + 1) % count : (i + count - 1) % count;
    edit_buffer = edit_choice_label(i);
    return true;
  }
  if (edit_choice == 8 || edit_choice == 9) {
    const bool on = parse_bool(edit_buffer, true);
    edit_buffer = get_text(edit_choice == 8 ? (on ? 93 : 92) : (on ? 91 : 90));
    return true;
  }
  if (right) {
    if (edit_cursor < edit_buffer.length()) {
      int n = utf8_char_length(edit_buffer.substr(edit_cursor));
      edit_cursor += n > 0 ? n : 1;
    }
  } else if (edit_cursor > 0) {
    int n = last_char_length(edit_buffer.left(edit_cursor));
    edit_cursor -= n > 0 ? n : 1;
  }
  return true;
}

bool gui_edit::edit_typed_char(const str& key) {
  const char c = key[0];
  const bool digit = c >= '0' && c <= '9';
  switch (edit_choice) {
    case 10:
      edit_ip_address_key(key, edit_buffer, edit_cursor);
      return true;
    case 0:
    case 1:
    case 13: {
      const bool takes = digit || (edit_choice == 13 && (c == '*' || c == '#'));
      if (!takes || (edit_choice == 1 && edit_buffer.length() >= 4)) return false;
      if (edit_cursor < 0 || edit_cursor > edit_buffer.length()) edit_cursor = edit_buffer.length();
      edit_buffer = edit_buffer.left(edit_cursor) + key + edit_buffer.substr(edit_cursor);
      ++edit_cursor;
      return true;
    }
    case 4:
    case 11:
    case 14:
    case 15: {
      if (edit_choice == 11) edit_message.clear();
      str identity_text;
      insert_typed_key(false, identity_text, 0);
      // What number entry keeps of typed text is no place for a password.
      if (edit_choice == 11) events.raise(&edit_events::dial_text_changed, str());
      if (input_mode != text_mode::digits) {
        events.raise(&edit_events::cursor_style_changed, 1);
        events.raise(&edit_events::cursor_style_timer_started);
      } else {
        events.raise(&edit_events::cursor_style_changed, 2);
      }
      return true;
    }
    default:
      if (edit_choice_is_selection()) {
        // A digit on a choice field leaves it and starts a call there.
        edit_cancel();
        return machine_.state != gui_state::edit && machine_.on_key(key);
      }
      return false;
  }
}

bool gui_edit::key_on_edit(const str& key) {
  if (key_is(key, {"CANCEL", "F_CANCEL", "F_ABORT"})) return edit_cancel();
  if (key == "F_BACK") {
    if (edit_choice == 10) {
      edit_ip_address_key(key, edit_buffer, edit_cursor);
      return true;
    }
    if (edit_choice == 5 || edit_choice == 18) return false;
    return edit_back();
  }
  if (key_is(key, {"CLEAR", "F_CLEAR"})) {
    if (edit_choice == 10) {
      edit_ip_address_key(key, edit_buffer, edit_cursor);
      return true;
    }
    if (edit_return_state == gui_state::registrations || edit_return_state == gui_state::addressbook ||
        edit_return_state == gui_state::idle || wizard_step() == 9 || edit_choice == 11 || edit_choice == 4 ||
        starts(edit_name, "auth_tmp") || starts(edit_name, "fkey")) {
      edit_back();
      return true;
    }
    if (edit_choice == 18) return false;
    edit_buffer.clear();
    edit_cursor = 0;
    return true;
  }
  if (key_is(key, {"F_URLL", "F_URLU", "F_123", "F_HEB", "F_CYRILLIC"})) {
    multitap_presses = 0;
    if (edit_choice != 14 && edit_choice != 15) cycle_input_mode();
    return true;
  }
  if (key_is(key, {"ENTER", "F_OK"})) return edit_confirm();
  const bool down = key_is(key, {"DOWN", "F_DOWN"});
  if ((down || key_is(key, {"UP", "F_UP"})) && (edit_choice == 6 || edit_choice == 7)) {
    if (down) selection_list_.down(1);
    else selection_list_.up(1);
    return true;
  }
  if (key_is(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK", "ONHOOK"})) {
    if (edit_choice_is_selection() || starts(edit_name, "_PIN_")) {
      edit_cancel();
      return machine_.screens().unhandled_key(key);
    }
    return machine_.screens().unhandled_key(key);
  }
  if (edit_choice != 11 &&
      key_is(key, {"RIGHT", "F_RIGHT", "F_HALF_RIGHT", "LEFT", "F_LEFT", "F_HALF_LEFT"}))
    return edit_cursor_key(key);
  if (is_dial_char(key)) return edit_typed_char(key);
  if (starts(key, "uni") && key.length() > 3) {
    const str text = key.substr(3);
    if (edit_cursor < 0 || edit_cursor > edit_buffer.length()) edit_cursor = edit_buffer.length();
    edit_buffer = edit_buffer.left(edit_cursor) + text + edit_buffer.substr(edit_cursor);
    edit_cursor += text.length();
    events.raise(&edit_events::cursor_style_changed, 2);
    return true;
  }
  if (events.ask(&edit_events::is_function_key, false, key)) {
    inactivity_timer().stop();
    return events.ask(&edit_events::function_key_pressed, false, key);
  }
  return machine_.screens().unhandled_key(key);
}

void gui_edit::display_on_edit(bool full) {
  display_.canvas.Clear();
  const int mode_key = edit_choice == 0 || edit_choice == 1 ? 0 : input_mode_softkey();
  switch (edit_choice) {
    case 6:
    case 7:
      display_.set_softkeys(kSoftOk, full);
      display_.draw_softkeys();
      selection_list_.draw();
      break;
    case 10: {
      const int keys[4] = {kSoftLeft, kSoftRight, kSoftBack, kSoftClear};
      display_.draw_edit_screen(edit_title, edit_buffer, edit_cursor, keys);
      break;
    }
    case 11:
      draw_password_field(mode_key);
      break;
    case 5:
    case 8:
    case 9: {
      edit_cursor = edit_buffer.length();
      const int keys[4] = {kSoftLeft, 0, 0, kSoftRight};
      display_.draw_message_screen(edit_title, edit_buffer, str(), keys);
      break;
    }
    case 18: {
      const int keys[4] = {0, 0, kSoftCancel, kSoftOk};
      display_.draw_message_screen(edit_title, edit_buffer, str(), keys);
      break;
    }
    default: {
      const int keys[4] = {mode_key, kSoftBack, kSoftLeft, kSoftRight};
      display_.draw_plain_call_screen(edit_title, edit_buffer, edit_choice == 4 ? input_mode_name() : edit_hint, keys,
                                   events.ask(&edit_events::cursor_style, 2));
      break;
    }
  }
  display_.flush(true);
}

// The password as stars; the letter being typed shows for a second.
void gui_edit::draw_password_field(int mode_key) {
  const int keys[4] = {mode_key, kSoftBack, kSoftLeft, kSoftRight};
  str stars;
  int typed = -1;
  const bool typing = input_mode != text_mode::digits && password_drawn && edit_buffer.length() > last_drawn_length() &&
                      edit_cursor - last_drawn_cursor() == edit_buffer.length() - last_drawn_length();
  if (typing) typed = edit_cursor - last_char_length(edit_buffer.left(edit_cursor));
  for (int i = 0; i < edit_buffer.length();) {
    int n = utf8_char_length(edit_buffer.substr(i));
    if (n <= 0) n = 1;
    stars += i == typed ? edit_buffer.substr(i, n) : str("*");
    i += n;
  }
  if (typing) {
    display_.draw_plain_call_screen(edit_title, stars, edit_message, keys, events.ask(&edit_events::cursor_style, 2));
    return;
  }
  str hint = input_mode_name();
  if (!edit_message.empty()) hint += " " + edit_message;
  else if (!edit_hint.empty()) hint = edit_hint;
  display_.draw_plain_call_screen(edit_title, stars, hint, keys, 2);
  password_drawn = true;
  last_drawn_length() = edit_buffer.length();
  last_drawn_cursor() = edit_cursor;
}

void gui_edit::open_prompt(const edit_prompt& prompt) {
  edit_choice = prompt.kind;
  edit_name = prompt.purpose;
  edit_title = prompt.title;
  edit_hint = prompt.hint;
  edit_identity = prompt.identity;
  edit_buffer = prompt.text;
  edit_cursor = edit_buffer.length();
  if (prompt.input_mode) input_mode = *prompt.input_mode;
  edit_return_state = prompt.return_state;
  machine_.goto_state(gui_state::edit);
  // Leaving the screen before (and entering this one) may have cleared
  // what the prompt shows.
  edit_title = prompt.title;
  edit_hint = prompt.hint;
  edit_name = prompt.purpose;
  edit_identity = prompt.identity;
  if (!prompt.keep_text) return;
  edit_buffer = prompt.text;
  edit_cursor = edit_buffer.length();
  edit_choice = prompt.kind;
  if (prompt.input_mode) input_mode = *prompt.input_mode;
  edit_return_state = prompt.return_state;
}
