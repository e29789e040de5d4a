// "keyevent" keys and the feature keys they share handlers with: call
// forwarding, automatic answering, conference and transfer; the key events
// without a handler of their own are fed into the key entry by name.

#include "core/log.h"
#include "gui/edit/edit.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// The Confirm state's questions these keys ask.
constexpr int kConfirmReboot = 1;
constexpr int kConfirmLogoffAll = 2;
// The editor's kind for a text with its input-mode indicator.
constexpr int kEditTextWithInputMode = 4;

int identity_number(const str& text) {
  if (!text.trim().is_number()) return 0;
  int n = text.trim().to_int(0);
  return n >= 1 && n <= gui_fkey_actions::kIdentities ? n : 0;
}

}  // namespace

bool gui_fkey_actions::handle_fkey_keyevent(const str& key) {
  str value, identity;
  int index = 0;
  if (fixed_key_is_configured(key)) {
    str type;
    fixed_key_definition(key, type, value);
  } else {
    index = parse_fkey_index(key);
    value = keys_.fkey_value(index);
    if (index >= 0) identity = settings_.setting(aid::fkey_context, index);
  }
  if (!identity.empty() && settings_.store() != nullptr)
    settings_.store()->set_value(sid::outgoing_identity,
                             identity == "active" ? str(current_identity_number(), 0) : identity);
  if (value.empty()) return false;
  str name = value.field(0, ':', false, true, true);
  str argument = value.field(1, ':', false, true, true);
  if (name == "F_REDIRECT") return handle_fkey_redirect(argument, identity, index, false);
  if (name == "F_AUTO_ANSWER") {
    handle_fkey_auto_answer(argument);
    return false;
  }
  if (name == "F_CONFERENCE") return handle_fkey_conference(argument);
  if (name == "F_LOGOFF_ALL") {
    if (calls_.find_channel(line_status::connected, line_status::holding).valid()) {
      log_printf(LOG_INFO, LOG_MOD_GUI, "F_LOGOFF_ALL: still connected/hold lines available\n");
    } else if (settings_.setting_bool(sid::logoff_all_no_confirm)) {
      log_printf(LOG_INFO, LOG_MOD_GUI, "logoff all confirmation skipped\n");
      events.raise(&fkey_actions_events::logoff_all_requested);
    } else {
      events.raise(&fkey_actions_events::confirm_requested, kConfirmLogoffAll);
      machine_.goto_state(gui_state::confirm);
    }
    return false;
  }
  if (name == "F_REBOOT") {
    events.raise(&fkey_actions_events::confirm_requested, kConfirmReboot);
    machine_.goto_state(gui_state::confirm);
    return false;
  }
  if (name == "F_TRANSFER") {
    handle_fkey_transfer(argument);
    return false;
  }
  if (name == "none" && !(key == "CANCEL")) {
    events.raise(&fkey_actions_events::message_requested, get_text(1142), get_text(1170), 2000, 0);
    return false;
  }
  if (keys_.on_key(value, true, false)) machine_.DisplayState(false, false);
  return false;
}

bool gui_fkey_actions::handle_fkey_conference(const str& value) {
  str uri = settings_.setting(aid::conferencing, settings_.setting(sid::active_line).to_int(1));
  if (value.empty() && uri.empty()) {
    if (keys_.on_key(str(machine_.is_conference() ? "F_HOLD" : "F_CONF_ON"), true, false))
      machine_.DisplayState(false, false);
    return true;
  }
  calls_.dial(3, value.empty() ? uri : value, identities_.usable_identity_address(), str("CONFERENCE"), false);
  return true;
}

bool gui_fkey_actions::handle_fkey_transfer(const str& value) {
  const gui_state state = machine_.state;
  if (state != gui_state::ringing && state != gui_state::connected && state != gui_state::holding) return false;
  if (value.ends_with(";")) {
    channel_iterator channel = calls_.find_channel(line_status::connected, line_status::on_hold);
    if (!channel.valid()) channel = calls_.find_channel(line_status::ringing);
    if (channel.valid()) {
      machine_.goto_state(gui_state::none);
      calls_.marks.transfer_source = channel;
      set_edit_text(value.left(value.length() - 1), 0);
      calls_.marks.awaiting_transfer_target = true;
      events.raise(&fkey_actions_events::guess_completion_cleared);
      machine_.goto_state(gui_state::edit_number);
    }
    return false;
  }
  if (value.empty()) {
    keys_.on_key(str("F_TRANSFER"), true, false);
    return false;
  }
  channel_iterator channel = calls_.find_channel(line_status::connected, line_status::on_hold);
  channel_iterator ringing = calls_.ringing_channel();
  if (channel.valid()) blind_transfer_channel(&channel, value);
  else if (ringing.valid() && settings_.setting_bool(sid::redirect_ringing))
    events.raise(&fkey_actions_events::deflect_requested, ringing, value);
  machine_.goto_best_state(true);
  return false;
}

bool gui_fkey_actions::redirect_status(const str& target, const str& identity_text, int& state_setting,
                                 int& number_setting, int& identity_index) {
  int given = identity_number(identity_text);
  int n = given != 0 ? given : current_identity_number();
  if (settings_.setting_bool(aid::using_server_managed_fwd_all, n)) {
    state_setting = aid::server_managed_fwd_all_state;
    number_setting = aid::server_managed_fwd_all_nr;
    identity_index = n;
    return settings_.setting_bool(aid::server_managed_fwd_all_state, n) &&
           (target.empty() || target == settings_.setting(aid::server_managed_fwd_all_nr, n));
  }
  if (given == 0) {
    state_setting = sid::redirect_allways;
    number_setting = sid::redirect_number;
    identity_index = -1;
    return settings_.setting_bool(sid::redirect_allways) &&
           (target.empty() || target == settings_.setting(sid::redirect_number));
  }
  state_setting = -1;
  number_setting = aid::redirect_identity_allways;
  identity_index = n;
  str number = settings_.setting(aid::redirect_identity_allways, n);
  return !number.empty() && (target.empty() || target == number);
}

// Switches one forwarding off: its state setting, else its number.
static void switch_forwarding_off(settings* store, int state_setting, int number_setting, int index) {
  if (store == nullptr) return;
  if (state_setting >= 0) store->set_any_value(str("off"), state_setting, index);
  else store->set_any_value(str(), number_setting, index);
}

bool gui_fkey_actions::handle_fkey_redirect(const str& target, const str& identity_text, int, bool force) {
  if (identities_.dfks_failed != 0) {
    events.raise(&fkey_actions_events::message_requested, get_text(976), get_text(1196), 3000, 0);
    return false;
  }
  int ks = -1, kn = -1, ki = -1, cs = -1, cn = -1, ci = -1;
  bool k_active = redirect_status(target, identity_text, ks, kn, ki);
  bool c_active = redirect_status(target, str(current_identity_number(), 0), cs, cn, ci);
  if (force || k_active || c_active) {
    switch_forwarding_off(settings_.store(), ks, kn, ki);
    if (identity_number(identity_text) == 0 && target.empty() && c_active)
      switch_forwarding_off(settings_.store(), cs, cn, ci);
    if (settings_.store() != nullptr) settings_.store()->RequestStoreToFlash(false);
    return true;
  }
  if (target.empty()) {
    open_redirect_target_editor(settings_.element_name(kn, ki));
    return true;
  }
  if (!settings_.setting_bool(sid::redirect_ringing)) return true;
  if (settings* store = settings_.store(); store != nullptr) {
    store->set_any_value(target, kn, ki);
    if (ks >= 0) store->set_any_value(str("on"), ks, ki);
    store->RequestStoreToFlash(false);
  }
  redirect_ringing_calls();
  return true;
}

// The Edit state asks for the forwarding target and stores it under the
// setting named, switching that forwarding on (edit_redirect_target).
void gui_fkey_actions::open_redirect_target_editor(const str& setting_name) {
  if (setting_name.empty()) return;
  const str target = redirect_always_target(current_identity_number());
  edit_.edit_title = get_text(819);
  edit_.edit_name = setting_name;
  edit_.edit_return_state = gui_state::idle;
  edit_.edit_choice = kEditTextWithInputMode;
  edit_.input_mode = text_mode::digits;
  set_edit_text(target, target.length());
  machine_.goto_state(gui_state::edit);
  // After the state change: leaving an editor clears it.
  edit_.redirect_entry_active = true;
}

void gui_fkey_actions::redirect_ringing_calls() {
  bool forwarded = false;
  for (channel_iterator c = calls_.channels.begin(); c.valid(); ++c) {
    if (c->call_state != line_status::ringing) continue;
    if (!redirect_call(str(c->id, 0), str("unconditional"), c->remote, c->get_identity())) continue;
    c->terminate(3);
    forwarded = true;
  }
  if (forwarded && machine_.state == gui_state::ringing) machine_.goto_best_state(true);
}

bool gui_fkey_actions::handle_fkey_auto_answer(const str& value) {
  settings* store = settings_.store();
  if (store == nullptr) return false;
  if (value.empty()) {
    bool b = settings_.setting_bool(aid::user_auto_connect, 1);
    for (int n = 1; n <= kIdentities; ++n) store->set_array_value(aid::user_auto_connect, n, str(b ? "off" : "on"));
  } else if (int n = identity_number(value); n != 0 && value.trim() == value) {
    store->set_array_value(aid::user_auto_connect, n,
                           str(settings_.setting_bool(aid::user_auto_connect, n) ? "off" : "on"));
  }
  store->RequestStoreToFlash(false);
  machine_.DisplayState(false, false);
  return false;
}

bool gui_fkey_actions::redirect_key_active(const str& target, int index) {
  str context = index >= 0 && index < kFkeys ? settings_.setting(aid::fkey_context, index) : str();
  int n =
      context == "active" || identity_number(context) == 0 ? current_identity_number() : identity_number(context);
  if (settings_.setting(aid::user_server_type, n) == "ocs") {
    int ks = -1, kn = -1, ki = -1;
    redirect_status(str(), str(n, 0), ks, kn, ki);
    return target == settings_.setting_or_empty(kn, ki) && redirect_always_active(n);
  }
  int ks = -1, kn = -1, ki = -1;
  return redirect_status(target, context, ks, kn, ki);
}

bool gui_fkey_actions::auto_answer_key_active(const str& value) {
  if (!value.empty()) {
    int n = identity_number(value);
    return n != 0 && settings_.setting_bool(aid::user_auto_connect, n);
  }
  for (int n = 1; n <= kIdentities; ++n)
    if (!settings_.setting_bool(aid::user_auto_connect, n)) return false;
  return true;
}
