// KeyHandler::Execute: the action of a key the current GUI state did not
// take for itself, with the hold, transfer and deflection handlers it uses.

#include "core/sip_text.h"
#include "fkeys/key_handler.h"
#include "fkeys/key_host.h"

namespace {

using call = key_host::call;
using screen = key_host::screen;

constexpr int kNoCall = key_host::no_call;

int count_in(const list<call>& calls, int a, int b) {
  int n = 0;
  for (const call& c : calls)
    if (c.state == a || c.state == b) ++n;
  return n;
}

int first_in(const list<call>& calls, int state) {
  for (const call& c : calls)
    if (c.state == state) return c.id;
  return kNoCall;
}

const call* call_of(const list<call>& calls, int id) {
  for (const call& c : calls)
    if (c.id == id) return &c;
  return nullptr;
}

// The URI and display name of a call's far end; false without a URI.
bool far_end(const list<call>& calls, int id, str& name, str& uri) {
  const call* c = call_of(calls, id);
  if (c == nullptr) return false;
  str params;
  parse_contact(c->remote, name, uri, params, false);
  return !uri.empty();
}

int active_line(const key_host& host) { return host.settings.setting("active_line").to_int(0); }

// An identity setting of the active line (numbered 1..12).
str active_line_setting(const key_host& host, const char* name) {
  return host.settings.identity_setting(name, active_line(host) - 1);
}

void deny(const key_host& host, int ringing) {
  const list<call> calls = host.calls.calls();
  if (ringing != kNoCall) {
    str name, uri;
    if (far_end(calls, ringing, name, uri)) host.phonebook.block_number(name, uri);
  }
  host.calls.reject_ringing_call();
}

void deny_key(const key_host& host, int ringing) {
  if (ringing != kNoCall) {
    host.calls.reject_ringing_call();
    return;
  }
  if (count_in(host.calls.calls(), CallState::connected, CallState::on_hold) >= 2)
    host.features.conference_cancel(str("F_DENY"), host.settings.setting_on("short_cancel_denies_call"));
  else
    host.calls.connected_cancel();
}

void mute_key(const key_host& host, int ringing) {
  const list<call> calls = host.calls.calls();
  if (ringing != kNoCall && count_in(calls, CallState::connected, CallState::on_hold) == 0) {
    host.calls.toggle_ringer_mute();
    return;
  }
  host.calls.toggle_mic_mute();
  host.calls.clear_early_media_mute();
  host.audio.replay_call_tone();
}

void conference_key(KeyHandler& handler, const key_host& host) {
  const str number = active_line_setting(host, "conferencing");
  if (!number.empty()) host.calls.dial(number, str("CONFERENCE"));
  else if (host.screens.is_conference()) handler.HandleHoldKey(KeyHandler::Hold, host);
  else (void)host.features.start_conference();
}

void cmc_key(const key_host& host) {
  const list<call> calls = host.calls.calls();
  if (count_in(calls, CallState::connected, CallState::on_hold) != 1) return;
  for (const call& c : calls) {
    if (c.state == CallState::connected || c.state == CallState::on_hold) {
      host.features.start_cmc_entry(c.id);
      return;
    }
  }
}

void directory_key(KeyHandler::ActionType type, const key_host& host) {
  const bool transfer = host.calls.transfer_selection();
  if (type == KeyHandler::Abs) {
    if (!host.screens.identity_is_ocs()) {
      host.screens.show_message(str("Error"), str("ABS supports only OCS accounts!"), 3000);
      return;
    }
    host.entry.set_input_mode(0);
    host.lists.show_contact_list(key_host::abs, str(), str("false"), false, transfer);
    return;
  }
  host.entry.set_input_mode(1);
  const str sort = host.settings.setting("ldap_sort_results");
  const bool predict = host.settings.setting_on("ldap_predict_text");
  if (type == KeyHandler::Ocip) {
    host.lists.show_contact_list(key_host::ocip, str(), sort, predict, transfer);
    host.entry.set_cursor_mode(2);
    return;
  }
  const bool initial = host.settings.setting_on("perform_initial_query_in_ldap_state");
  host.lists.show_contact_list(key_host::ldap, initial ? str("*") : str(), sort, predict, transfer);
  host.entry.set_cursor_mode(initial ? 0 : 2);
}

void phone_book_key(const key_host& host) {
  const screen s = host.screens.current_screen();
  if (s == screen::transfer) host.calls.set_transfer_selection();
  const list<call> calls = host.calls.calls();
  int id = kNoCall;
  if (s == screen::connected) id = first_in(calls, CallState::connected);
  else if (s == screen::ringing) id = host.calls.ringing_call();
  else if (s == screen::calling) id = first_in(calls, CallState::ringback);
  str name, uri;
  if (id != kNoCall && far_end(calls, id, name, uri)) {
    host.phonebook.open_tbook_entry(name, uri);
    return;
  }
  host.phonebook.open_addressbook(0);
}

void transfer_key(KeyHandler& handler, const key_host& host, int ringing) {
  const list<call> calls = host.calls.calls();
  int others = 0;
  for (const call& c : calls)
    if (c.state != CallState::ringing) ++others;
  if (ringing != kNoCall && !host.settings.setting_on("disable_deflection") &&
      (host.screens.softkey_pressed() || others == 0)) {
    handler.DeflectCall(ringing, host);
    return;
  }
  int id = host.screens.current_screen() == screen::holding ? host.calls.holding_selection() : kNoCall;
  if (id == kNoCall) id = first_in(calls, CallState::ringback);
  if (id == kNoCall) id = first_in(calls, CallState::connected);
  handler.TransferCall(id, host);
}

int call_lists_type(KeyHandler::ActionType type) {
  switch (type) {
    case KeyHandler::MissedList: return 1;
    case KeyHandler::AcceptedList: return 3;
    case KeyHandler::DialedList: return 2;
    default: return 0;
  }
}

}  // namespace

int KeyHandler::Execute(ActionType type, const key_host& host) {
  const int ringing = host.calls.ringing_call();
  switch (type) {
    case Abort:
    case DenyAll:
      deny(host, ringing);
      return 1;
    case Mute:
      if (host.calls.calls().empty()) {
        if (!host.settings.setting_on("mute_is_dnd_in_idle")) return 0;
        host.features.toggle_dnd_all();
        return 1;
      }
      mute_key(host, ringing);
      return 1;
    case HeadsetMute:
      mute_key(host, ringing);
      return 1;
    case Speaker:
    case Offhook:
    case HeadsetOffhook:
      if (HandleAudioKey(type, 0, host) == 2) HandleOnOffKey(type, 1, host);
      return 1;
    case Headset:
      (void)HandleAudioKey(type, 0, host);
      return 1;
    case DualAudio:
      host.audio.set_dual_audio(!host.audio.dual_audio());
      host.audio.route_to_earpiece(host.audio.dual_audio());
      return 1;
    case Onhook:
    case HeadsetOnhook:
      if (HandleHookKey(type == HeadsetOnhook ? 1 : 0, host) == 0) HangUp(list<unsigned>(), host);
      return 1;
    case Deny:
      deny_key(host, ringing);
      return 1;
    case Transfer:
      transfer_key(*this, host, ringing);
      return 1;
    case Hold:
    case HoldPrivate:
      HandleHoldKey(type, host);
      return 1;
    case Retrieve:
      host.screens.message_key(str("RETRIEVE"));
      return 1;
    case Message:
      host.screens.message_key(str("F_MESSAGE"));
      return 1;
    case Conference:
      conference_key(*this, host);
      return 1;
    case Cmc:
      cmc_key(host);
      return 1;
    case SpeedDial:
      HandleOnOffKey(type, 1, host);
      return 1;
    case Presence:
      host.screens.goto_screen(screen::change_presence);
      return 1;
    case DirectorySearch:
    case Abs:
    case Ocip:
      directory_key(type, host);
      return 1;
    case Favorites:
      if (host.screens.current_screen() == screen::transfer) host.calls.set_transfer_selection();
      host.phonebook.open_addressbook(1);
      return 1;
    case PhoneBook:
      phone_book_key(host);
      return 1;
    case Dialog:
      host.screens.goto_screen(screen::dialog);
      return 1;
    case ContactPool:
      host.lists.open_contact_pool();
      return 1;
    case CallList:
    case MissedList:
    case AcceptedList:
    case DialedList:
      host.lists.open_call_lists(call_lists_type(type), host.calls.transfer_selection());
      return 1;
    case Redirect:
    case RedirectOff:
      host.screens.redirect(type == RedirectOff);
      return 1;
    case Status:
      host.screens.goto_screen(screen::status_messages);
      return 1;
    case Regs:
      host.screens.open_menu_page(2);
      return 1;
    case ParkOrbit:
      host.screens.park_call();
      return 1;
    case SafeTransfer: {
      const int id = host.calls.transfer_call();
      if (id != kNoCall) host.features.set_safe_transfer(id);
      return host.entry.edit_number_enter();
    }
    default:
      return 0;
  }
}

void KeyHandler::HandleHoldKey(ActionType type, const key_host& host) {
  if (host.screens.is_conference()) {
    host.features.clear_conference_flag();
    host.calls.hold_all_calls();
    host.screens.goto_best_state(false);
    return;
  }
  for (const call& c : host.calls.calls()) {
    if (c.state != CallState::on_hold && c.state != CallState::connected) continue;
    host.calls.hold_call(c.id, type == HoldPrivate);
    host.screens.goto_best_state(false);
    return;
  }
}

void KeyHandler::TransferCall(int id, const key_host& host) {
  if (id == kNoCall) return;
  const str target = host.features.preset_transfer_target();
  if (!target.empty()) {
    host.features.blind_transfer(id, target);
    host.features.clear_preset_transfer_target();
    return;
  }
  const list<call> calls = host.calls.calls();
  if (call_of(calls, id) != nullptr) host.calls.set_transfer_call(id);
  const int holding = count_in(calls, CallState::holding, CallState::holding);
  const int held = first_in(calls, CallState::holding);
  if (holding == 1 && held != id && host.settings.setting_on("call_join_xfer")) {
    host.features.attended_transfer(held, id);
    host.screens.goto_best_state(false);
  } else if (holding > 0 || !host.settings.setting_on("disable_blind_transfer")) {
    host.screens.goto_screen(screen::transfer);
  } else {
    HandleHoldKey(Hold, host);
  }
}

void KeyHandler::DeflectCall(int id, const key_host& host) {
  if (id == kNoCall) return;
  const str target = host.features.preset_transfer_target();
  if (target.empty()) {
    host.calls.set_transfer_call(id);
    host.features.cmc_for_active_call();
    host.screens.goto_screen(screen::transfer);
    return;
  }
  if (host.settings.setting_on("redirect_ringing")) host.features.deflect_call(id, target);
  host.features.clear_preset_transfer_target();
}
