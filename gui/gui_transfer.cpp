// Transferring calls: the transfer key, the Transfer screen in which the
// user picks the call (or number) the transfer partner goes to, the
// transfer service by channel ids or numbers, attended and blind transfer,
// deflecting a ringing call, and what happens when a transfer fails.

#include "core/log.h"
#include "core/uri.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip/sip_tools.h"

namespace {

constexpr int kReasonDeleted = 3;
constexpr int kReasonTransferred = 4;
constexpr int kReasonTidy = 6;
constexpr int kTransferFailedMs = 5000;

void log9(const char* text, const str& value = str()) {
  if (log_get_level(LOG_MOD_GUI) >= 9) log_printf(LOG_DEBUG2, LOG_MOD_GUI, text, value.c_str());
}

void log8(const char* text, const str& value = str()) {
  if (log_get_level(LOG_MOD_GUI) >= 8) log_printf(LOG_DEBUG1, LOG_MOD_GUI, text, value.c_str());
}

// A name-address text as the URI followed by its parameters.
str uri_of(const str& text) {
  str display, uri, params;
  parse_contact(text, display, uri, params, false);
  if (uri.empty()) uri = text.trim();
  return params.empty() ? uri : uri + ";" + params;
}

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

bool established(const line_status& c) {
  return c.call_state == line_status::connected || c.call_state == line_status::holding ||
         c.call_state == line_status::on_hold || c.call_state == line_status::ringing;
}

}  // namespace

// ---- the transfer key -------------------------------------------------------

bool gui_object::transfer_key_action() {
  channel_iterator ringing = ringing_channel();
  if (ringing.valid() && !setting_bool(sid::disable_deflection)) {
    bool only_ringing = count_channels(line_status::ringing, true) == 0;
    if (only_ringing || key_is_function_key != 0) {
      transfer_source = ringing;
      cmc_for_active_call(false);
      goto_state(gui_state::transfer);
      return true;
    }
  }
  channel_iterator partner;
  if (state == gui_state::holding && holding_call.valid()) partner = holding_call;
  if (!partner.valid()) partner = find_channel(line_status::ringback);
  if (!partner.valid()) partner = find_channel(line_status::connected);
  if (!partner.valid()) return false;
  set_transfer_partner(partner);
  channel_iterator held = find_channel(line_status::holding);
  if (count_channels(line_status::holding, false) == 1 && held != partner && setting_bool(sid::call_join_xfer)) {
    attended_transfer(held, partner);
    goto_best_state(false);
    return true;
  }
  if (find_channel(line_status::holding).valid() || !setting_bool(sid::disable_blind_transfer)) {
    goto_state(gui_state::transfer);
    return true;
  }
  channel_iterator talking = find_channel(line_status::connected);
  if (talking.valid() && hold_channel(talking, 0)) goto_best_state(false);
  return true;
}

void gui_object::set_transfer_partner(channel_iterator channel) {
  if (channel.valid()) transfer_source = channel;
}

bool gui_object::transfer_pending() {
  return state == gui_state::transfer || (awaiting_transfer_target && transfer_source.valid());
}

// ---- candidates -------------------------------------------------------------

bool gui_object::select_transfer_target(bool forwards) {
  if (!transfer_source.valid()) {
    transfer_target = channel_iterator();
    return false;
  }
  channel_iterator it = transfer_target;
  bool wrapped = !it.valid();
  if (!it.valid()) it = forwards ? channels.begin() : channels.rbegin();
  else if (forwards) ++it;
  else --it;
  for (;;) {
    if (!it.valid()) {
      if (wrapped) break;
      wrapped = true;
      it = forwards ? channels.begin() : channels.rbegin();
      continue;
    }
    if (it->call_state != line_status::closed && it->id != transfer_source->id) {
      transfer_target = it;
      return true;
    }
    if (forwards) ++it;
    else --it;
  }
  transfer_target = channel_iterator();
  return false;
}

bool gui_object::check_transfer_partners() {
  if (!transfer_source.valid() || transfer_source->call_state == line_status::closed) {
    transfer_source = channel_iterator();
    finish_pending_conference();
    goto_best_state(true);
    return true;
  }
  if (transfer_target.valid() && transfer_target->call_state != line_status::closed) return false;
  transfer_target = channel_iterator();
  if (select_transfer_target(true)) return false;
  enter_transfer_number();
  return true;
}

void gui_object::enter_transfer_number() {
  edit_buffer.clear();
  dial_text.clear();
  awaiting_transfer_target = true;
  edit_cursor = 0;
  guess_active = 0;
  goto_state(gui_state::edit_number);
}

void gui_object::finish_pending_conference() {
  if (!awaiting_transfer_target) return;
  send_cmc_event(false);
  awaiting_transfer_target = false;
  transfer_source = channel_iterator();
  list<unsigned> keep;
  for (unsigned id : transfer_held_calls) {
    channel_iterator c = find_channel_by_id(static_cast<int>(id));
    if (c.valid() && c->call_state == line_status::holding) keep.push_back(id);
  }
  transfer_held_calls.clear();
  if (!keep.empty()) retrieve_calls(keep);
}

// ---- the Transfer state -----------------------------------------------------

void gui_object::enter_on_transfer() {
  if (!transfer_source.valid()) {
    goto_best_state(true);
    return;
  }
  bool came_back = awaiting_transfer_target;
  awaiting_transfer_target = false;
  guess_active = setting_bool(sid::guess_number) ? 1 : 0;
  edit_buffer = setting(sid::preselection_nr);
  dial_text = edit_buffer;
  edit_cursor = edit_buffer.length();
  cursor_style = 2;
  transfer_target = channel_iterator();
  transfer_held_calls.clear();
  for (const line_status& c : channels)
    if (c.call_state == line_status::connected) transfer_held_calls.push_back(static_cast<unsigned>(c.id));
  if (transfer_source->call_state != line_status::ringing) {
    hold_other_channels(channel_iterator());
    if (select_transfer_target(true)) return;
  }
  if (!came_back) enter_transfer_number();
  else goto_best_state(true);
}

void gui_object::leave_transfer() {
  guess_offset = 0;
  edit_buffer.clear();
  edit_cursor = 0;
  transfer_auto_dial_timer.stop();
  const bool partner_rings = transfer_source.valid() && transfer_source->call_state == line_status::ringing;
  if (!awaiting_transfer_target || !(partner_rings && find_channel(line_status::connected).valid()))
    send_cmc_event(false);
  if (!awaiting_transfer_target) transfer_source = channel_iterator();
}

void gui_object::user_input_on_transfer() {
  str value = setting(sid::auto_dial);
  if (value.equals(str("off")) || value.to_int(0) <= 0) return;
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(value.to_int(0)));
  TIMEOUT_START(transfer_auto_dial_timer, static_cast<int>(secs * 1000), transfer_auto_dial_expired, 0, this, nullptr);
}

void gui_object::transfer_auto_dial_expired(void* gui, void*) {
  gui_object* g = self(gui);
  if (!g->dial_text.empty()) g->key_on_transfer(str("ENTER"));
}

bool gui_object::key_on_transfer(const str& key) {
  if (check_transfer_partners()) return false;
  bool both = transfer_source.valid() && transfer_target.valid();
  auto finish = [this]() {
    finish_pending_conference();
    goto_best_state(true);
  };
  auto transfer = [&]() {
    InterfaceTransfer(str(transfer_target->id, 0), str(transfer_source->id, 0), true, true);
    finish();
  };
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL"})) {
    finish();
    return false;
  }
  if (key_is_one_of(key, {"F_EDIT", "F_DIAL"})) {
    enter_transfer_number();
    return false;
  }
  if (is_dial_char(key)) {
    enter_transfer_number();
    return on_key(key);
  }
  if (key_is_one_of(key, {"ENTER", "F_OK", "TRANSFER", "F_TRANSFER"})) {
    if (both) transfer();
    return false;
  }
  if (key_is_one_of(key, {"ONHOOK"})) {
    if (both) {
      transfer();
      return false;
    }
    key_on_transfer(str("CANCEL"));
    set_audio_device(audio_device == 2 && setting(sid::headset_active) == "on" ? 1 : 0);
    finish();
    return false;
  }
  if (key_is_one_of(key, {"F_RIGHT", "RIGHT", "F_HALF_RIGHT"})) {
    select_transfer_target(true);
    DisplayState(false, false);
    return true;
  }
  if (key_is_one_of(key, {"F_LEFT", "LEFT", "F_HALF_LEFT"})) {
    select_transfer_target(false);
    DisplayState(false, false);
    return true;
  }
  if (fixed_key_is_configured(key)) {
    str type, value;
    fixed_key_definition(key, type, value);
    if (type.equals(str("keyevent")) && key_is_one_of(value, {"F_TRANSFER"})) return key_on_transfer(value);
    if (!type.equals(str("keyevent"))) return handle_fkey(key, true);
    return call_key_fallback(key);
  }
  int index = parse_fkey_index(key);
  if (index >= 0 && index < kFkeys) {
    str type = fkey_type(index);
    if (type.empty()) return false;
    if (key_is_one_of(type, {"dest", "speed", "blf", "presence", "bossadmin"})) {
      int identity = fkey_identity_text(index).field(0, ' ').to_int(0);
      unsigned identity_index = identity >= 1 && identity <= kIdentities ? static_cast<unsigned>(identity - 1)
                                                                         : static_cast<unsigned>(current_identity());
      str target = fkey_value(index).field(0, '|');
      str uri = make_dial_uri(target, identity_index, false, false, false);
      if (!uri.empty() && transfer_source.valid()) {
        InterfaceTransfer(str(transfer_source->id, 0), uri, true, false);
        finish();
      }
      return false;
    }
    if (key_is_one_of(type, {"keyevent", "button"})) {
      if (key_is_one_of(fkey_value(index), {"F_TRANSFER"})) return key_on_transfer(str("F_TRANSFER"));
      return handle_fkey(key, true);
    }
    return false;
  }
  return call_key_fallback(key);
}

void gui_object::display_on_transfer(bool) {
  if (check_transfer_partners()) return;
  channel_iterator first = transfer_target;
  bool several = select_transfer_target(true) && transfer_target != first;
  if (several) select_transfer_target(false);
  else transfer_target = first;
  int keys[4] = {several ? softkey_for_key_action(str("F_LEFT")) : 0, softkey_for_key_action(str("F_DIAL")),
                 softkey_for_key_action(str("F_CONTACTPOOL")), several ? softkey_for_key_action(str("F_RIGHT")) : 0};
  str centre = transfer_target.valid() ? transfer_target->remote : str();
  draw_plain_call_screen(get_text(253), centre, str(), keys, 0);
}

// ---- the transfer service ---------------------------------------------------

int gui_object::InterfaceTransfer(const str& a, const str& b, bool a_is_channel, bool b_is_channel) {
  channel_iterator src, dst;
  str number_a, number_b;
  if (a_is_channel) {
    src = find_channel_by_id(a.to_int(-1));
    if (!src.valid()) return 2;
  } else {
    number_a = uri_of(a);
  }
  if (b_is_channel) {
    dst = find_channel_by_id(b.to_int(-1));
    if (!dst.valid()) return 2;
  } else {
    number_b = uri_of(b);
  }
  if (!number_a.empty()) log9("InterfaceTransfer: number_a = %s\n", number_a);
  if (!number_b.empty()) log9("InterfaceTransfer: number_b = %s\n", number_b);
  channel_iterator src_channel = src;
  if (src.valid() && !established(*src)) {
    log8("InterfaceTransfer: must treat un-established src_itr like number\n");
    if (!src->remote.empty()) {
      number_a = src->remote;
      log8("InterfaceTransfer: setting number_a = %s\n", number_a);
    }
    src = channel_iterator();
  }
  if (dst.valid() && !established(*dst)) {
    log8("InterfaceTransfer: must treat un-established dst_itr like number\n");
    if (!dst->remote.empty()) {
      number_b = dst->remote;
      log8("InterfaceTransfer: setting number_b = %s\n", number_b);
    }
  }
  if (!src.valid()) {
    if (number_a.empty() || !dst.valid()) {
      log8("InterfaceTransfer: no valid transfer partners found\n");
      return 1;
    }
    log9("InterfaceTransfer: dst_itr is set\n");
    if (dst->call_state == line_status::ringing) {
      if (setting_bool(sid::disable_deflection)) {
        log9("rejecting to deflect call cause disable_deflection is set.\n");
        return 4;
      }
      deflect_call(dst, number_a);
    } else if (setting_bool(sid::attended_transfer_on_ringing)) {
      log9("InterfaceTransfer: attended transfer on ringing\n");
      if (!src_channel.valid()) return 1;  // nothing to connect the destination to
      attended_transfer(dst, src_channel);
      delete_channel(src_channel, kReasonTransferred);
    } else {
      if (!blind_transfer_channel(&dst, number_a)) return 4;
      if (src_channel.valid()) {
        if (src_channel->call_state == line_status::calling || src_channel->call_state == line_status::ringback)
          cancel_outgoing_calls(3);
        else if (src_channel->call_state == line_status::auto_redial)
          delete_channels(line_status::auto_redial, kReasonDeleted);
      }
    }
    return 0;
  }
  log9("InterfaceTransfer: src_itr is set\n");
  if (dst.valid()) {
    attended_transfer(src, dst);
    log9("InterfaceTransfer: connecting both lines.\n");
    return 0;
  }
  if (number_b.empty()) {
    log8("InterfaceTransfer: no valid transfer partners found\n");
    return 1;
  }
  if (src->call_state == line_status::ringing) {
    if (setting_bool(sid::disable_deflection)) {
      log9("rejecting to deflect call cause disable_deflection is set.\n");
      return 4;
    }
    deflect_call(src, number_b);
    return 0;
  }
  return blind_transfer_channel(&src, number_b) ? 0 : 4;
}

void gui_object::attended_transfer(channel_iterator source, channel_iterator target) {
  if (!source.valid() || !target.valid()) return;
  if (!setting_bool(sid::attended_transfer_on_ringing) && target->call_state == line_status::ringback) {
    if (setting_bool(sid::disable_blind_transfer)) return;
    str number = target->remote;
    delete_channel(target, kReasonDeleted);
    blind_transfer_channel(&source, number);
    return;
  }
  unsigned source_id = static_cast<unsigned>(source->id);
  links_.sip.attended_transfer(str(source->id, 0), str(target->id, 0));
  auto it = pending_channel_ids.find(source_id);
  if (it.valid()) pending_channel_ids.erase(it);
}

bool gui_object::blind_transfer_channel(channel_iterator* channel, const str& target) {
  if (channel == nullptr) return false;
  return blind_transfer(*channel, target);
}

bool gui_object::blind_transfer(channel_iterator channel, const str& target) {
  if (!channel.valid()) return false;
  if (setting_bool(sid::disable_blind_transfer)) {
    log9("rejected blind transfer, cause setting disable_blind_transfer is on.\n");
    return false;
  }
  log9("doing blind transfer.\n");
  str number = target;
  apply_speed_dial(number);
  int identity = channel->identity >= 1 && channel->identity <= kIdentities ? channel->identity - 1 : current_identity();
  str uri = make_dial_uri(number, static_cast<unsigned>(identity), false, true, true);
  str id(channel->id, 0);
  links_.sip.transfer_call(id, uri);
  send_action_url("transfer", id, str(), 0);
  send_action_url("blind_transfer", id, str(), 0);
  auto it = pending_channel_ids.find(static_cast<unsigned>(channel->id));
  if (it.valid()) pending_channel_ids.erase(it);
  return true;
}

void gui_object::deflect_call(channel_iterator ringing, const str& target) {
  if (!ringing.valid()) return;
  str id(ringing->id, 0);
  send_action_url("missed", id, str(), 0);
  send_action_url("disconnected", id, str(), 0);
  if (setting_bool(sid::disable_deflection)) {
    log9("rejected deflecting incoming call (setting disable_deflection is on), returning busy here instead.\n");
    links_.sip.reject_call(id, str("486 Busy Here"));
    ringing->call_status_text = "Redirection not possible";
    add_missed_call(ringing);
    ringing->terminate(kReasonTidy);
  } else {
    log9("deflected incoming call.\n");
    str uri = make_dial_uri(target, static_cast<unsigned>(current_identity()), false, true, true);
    links_.sip.redirect_call(id, uri, str("user-busy"));
    send_action_url("transfer", id, str(), 0);
    send_action_url("blind_transfer", id, str(), 0);
    ringing->call_status_text = str("Redirected to ") + target;
    send_action_url("missed", id, str(), 0);
    add_missed_call(ringing);
    ringing->close(kReasonTidy);
  }
  finish_pending_conference();
}

// ---- when a transfer fails --------------------------------------------------

void gui_object::if_transfer_done(const str& call_id, int flag) { if_transfer_failed(call_id, flag != 0); }

void gui_object::if_transfer_failed(const str& call_id, bool retrieve) {
  notify_call_event(1, 1, call_id);
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (!channel.valid()) return;
  if (retrieve && !find_channel(list<int>{line_status::offhook, line_status::calling, line_status::ringback,
                                          line_status::connected},
                                false, false)
                       .valid())
    retrieve_channel(channel, false);
  goto_best_state(false);
  links_.sip.clear_refer_to(call_id);
  show_message(get_text(976), get_text(1162), kTransferFailedMs, 0);
}

bool gui_object::take_private_transfer(const str& call_id) { return key_glue.take_safe_transfer(call_id.to_int(-1)); }

// ---- a call from a given identity -------------------------------------------

void gui_object::call_on_identity(const str& number, const str& local_address, const str& request_target,
                                  const str& extra_headers, int identity) {
  if (identity < 1 || identity > kIdentities || number.empty()) return;
  channel_iterator channel;
  if (is_shared_line(identity)) {
    channel = find_channel(line_status::offhook);
    if (!channel.valid() || channel->identity != identity) return;
  } else {
    for (const line_status& c : channels) {
      if (c.call_state != line_status::connected && c.call_state != line_status::on_hold) continue;
      if (links_.sip.is_hold_blocked(str(c.id, 0))) return;
    }
    hold_other_channels(channel_iterator());
    channel = allocate_channel(last_channel_id + 1, false, -1, number, local_address, identity);
    if (!channel.valid()) return;
    ++last_channel_id;
  }
  start_channel_call(number, local_address, request_target, extra_headers, channel);
}
