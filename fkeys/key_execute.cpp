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

int active_line(key_host& host) { return host.setting("active_line").to_int(0); }

// An identity setting of the active line (numbered 1..12).
str active_line_setting(key_host& host, const char* name) { return host.identity_setting(name, active_line(host) - 1); }

void deny(key_host& host, int ringing) {
  const list<call> calls = host.calls();
  if (ringing != kNoCall) {
    str name, uri;
    if (far_end(calls, ringing, name, uri)) host.block_number(name, uri);
  }
  host.reject_ringing_call();
}

void deny_key(key_host& host, int ringing) {
  if (ringing != kNoCall) {
    host.reject_ringing_call();
    return;
  }
  if (count_in(host.calls(), CallState::connected, CallState::on_hold) >= 2)
    host.conference_cancel(str("F_DENY"), host.setting_on("short_cancel_denies_call"));
  else
    host.connected_cancel();
}

void mute_key(key_host& host, int ringing) {
  const list<call> calls = host.calls();
  if (ringing != kNoCall && count_in(calls, CallState::connected, CallState::on_hold) == 0) {
    host.toggle_ringer_mute();
    return;
  }
  host.toggle_mic_mute();
  host.clear_early_media_mute();
  host.replay_call_tone();
}

void conference_key(KeyHandler& handler, key_host& host) {
  const str number = active_line_setting(host, "conferencing");
  if (!number.empty()) host.dial(number, str("CONFERENCE"));
  else if (host.is_conference()) handler.HandleHoldKey(KeyHandler::Hold, host);
  else (void)host.start_conference();
}

void cmc_key(key_host& host) {
  const list<call> calls = host.calls();
  if (count_in(calls, CallState::connected, CallState::on_hold) != 1) return;
  for (const call& c : calls) {
    if (c.state == CallState::connected || c.state == CallState::on_hold) {
      host.start_cmc_entry(c.id);
      return;
    }
  }
}

void directory_key(KeyHandler::ActionType type, key_host& host) {
  const bool transfer = host.transfer_selection();
  if (type == KeyHandler::Abs) {
    if (!host.identity_is_ocs()) {
      host.show_message(str("Error"), str("ABS supports only OCS accounts!"), 3000);
      return;
    }
    host.set_input_mode(0);
    host.show_contact_list(key_host::abs, str(), str("false"), false, transfer);
    return;
  }
  host.set_input_mode(1);
  const str sort = host.setting("ldap_sort_results");
  const bool predict = host.setting_on("ldap_predict_text");
  if (type == KeyHandler::Ocip) {
    host.show_contact_list(key_host::ocip, str(), sort, predict, transfer);
    host.set_cursor_mode(2);
    return;
  }
  const bool initial = host.setting_on("perform_initial_query_in_ldap_state");
  host.show_contact_list(key_host::ldap, initial ? str("*") : str(), sort, predict, transfer);
  host.set_cursor_mode(initial ? 0 : 2);
}

void phone_book_key(key_host& host) {
  const screen s = host.current_screen();
  if (s == screen::transfer) host.set_transfer_selection();
  const list<call> calls = host.calls();
  int id = kNoCall;
  if (s == screen::connected) id = first_in(calls, CallState::connected);
  else if (s == screen::ringing) id = host.ringing_call();
  else if (s == screen::calling) id = first_in(calls, CallState::ringback);
  str name, uri;
  if (id != kNoCall && far_end(calls, id, name, uri)) {
    host.open_tbook_entry(name, uri);
    return;
  }
  host.open_addressbook(0);
}

void transfer_key(KeyHandler& handler, key_host& host, int ringing) {
  const list<call> calls = host.calls();
  int others = 0;
  for (const call& c : calls)
    if (c.state != CallState::ringing) ++others;
  if (ringing != kNoCall && !host.setting_on("disable_deflection") && (host.softkey_pressed() || others == 0)) {
    handler.DeflectCall(ringing, host);
    return;
  }
  int id = host.current_screen() == screen::holding ? host.holding_selection() : kNoCall;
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

int KeyHandler::Execute(ActionType type, key_host& host) {
  const int ringing = host.ringing_call();
  switch (type) {
    case Abort:
    case DenyAll:
      deny(host, ringing);
      return 1;
    case Mute:
      if (host.calls().empty()) {
        if (!host.setting_on("mute_is_dnd_in_idle")) return 0;
        host.toggle_dnd_all();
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
      host.set_dual_audio(!host.dual_audio());
      host.route_to_earpiece(host.dual_audio());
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
      host.message_key(str("RETRIEVE"));
      return 1;
    case Message:
      host.message_key(str("F_MESSAGE"));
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
      host.goto_screen(screen::change_presence);
      return 1;
    case DirectorySearch:
    case Abs:
    case Ocip:
      directory_key(type, host);
      return 1;
    case Favorites:
      if (host.current_screen() == screen::transfer) host.set_transfer_selection();
      host.open_addressbook(1);
      return 1;
    case PhoneBook:
      phone_book_key(host);
      return 1;
    case Dialog:
      host.goto_screen(screen::dialog);
      return 1;
    case ContactPool:
      host.open_contact_pool();
      return 1;
    case CallList:
    case MissedList:
    case AcceptedList:
    case DialedList:
      host.open_call_lists(call_lists_type(type), host.transfer_selection());
      return 1;
    case Redirect:
    case RedirectOff:
      host.redirect(type == RedirectOff);
      return 1;
    case Status:
      host.goto_screen(screen::status_messages);
      return 1;
    case Regs:
      host.open_menu_page(2);
      return 1;
    case ParkOrbit:
      host.park_call();
      return 1;
    case SafeTransfer: {
      const int id = host.transfer_call();
      if (id != kNoCall) host.set_safe_transfer(id);
      return host.edit_number_enter();
    }
    default:
      return 0;
  }
}

void KeyHandler::HandleHoldKey(ActionType type, key_host& host) {
  if (host.is_conference()) {
    host.clear_conference_flag();
    host.hold_all_calls();
    host.goto_best_state(false);
    return;
  }
  for (const call& c : host.calls()) {
    if (c.state != CallState::on_hold && c.state != CallState::connected) continue;
    host.hold_call(c.id, type == HoldPrivate);
    host.goto_best_state(false);
    return;
  }
}

void KeyHandler::TransferCall(int id, key_host& host) {
  if (id == kNoCall) return;
  const str target = host.preset_transfer_target();
  if (!target.empty()) {
    host.blind_transfer(id, target);
    host.clear_preset_transfer_target();
    return;
  }
  const list<call> calls = host.calls();
  if (call_of(calls, id) != nullptr) host.set_transfer_call(id);
  const int holding = count_in(calls, CallState::holding, CallState::holding);
  const int held = first_in(calls, CallState::holding);
  if (holding == 1 && held != id && host.setting_on("call_join_xfer")) {
    host.attended_transfer(held, id);
    host.goto_best_state(false);
  } else if (holding > 0 || !host.setting_on("disable_blind_transfer")) {
    host.goto_screen(screen::transfer);
  } else {
    HandleHoldKey(Hold, host);
  }
}

void KeyHandler::DeflectCall(int id, key_host& host) {
  if (id == kNoCall) return;
  const str target = host.preset_transfer_target();
  if (target.empty()) {
    host.set_transfer_call(id);
    host.cmc_for_active_call();
    host.goto_screen(screen::transfer);
    return;
  }
  if (host.setting_on("redirect_ringing")) host.deflect_call(id, target);
  host.clear_preset_transfer_target();
}
