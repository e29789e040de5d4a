// Transferring calls: the transfer key, the Transfer screen in which the
// user picks the call (or number) the transfer partner goes to, the
// transfer service by channel ids or numbers, attended and blind transfer,
// deflecting a ringing call, and what happens when a transfer fails.

#include "core/log.h"
#include "core/uri.h"
#include "csta/event_monitor.h"
#include "gui/call_features/call_features.h"
#include "gui/keys/key_names.h"
#include "gui/edit/edit.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"

namespace {

// Reason codes for ending a channel here: kReasonDeleted for an outgoing call dropped in favour of
// a blind transfer, kReasonTransferred for a call that has been joined to another, kReasonTidy for
// a ringing call that was deflected or refused.
constexpr int kReasonDeleted = 3;
constexpr int kReasonTransferred = 4;
constexpr int kReasonTidy = 6;
constexpr int kTransferFailedMs = 5000;

// The text is the printf format itself and the value its one argument, so a text may hold at most
// one %s. A text without %s simply ignores the empty default.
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
  // A text that parse_contact finds no URI in, such as a bare number, is used as typed apart from
  // the blanks around it.
  if (uri.empty()) uri = text.trim();
  return params.empty() ? uri : uri + ";" + params;
}

gui_call_features* self(void* features) { return static_cast<gui_call_features*>(features); }

// A ringing call counts as established, because it can be deflected. Calls in offhook, calling,
// ringback or auto_redial do not count, and InterfaceTransfer uses the remote number of such a
// call instead.
bool established(const line_status& c) {
  return c.call_state == line_status::connected || c.call_state == line_status::holding ||
         c.call_state == line_status::on_hold || c.call_state == line_status::ringing;
}

}  // namespace

// ---- the transfer key -------------------------------------------------------

bool gui_call_features::transfer_key_action() {
  // A ringing call comes first: the key then starts a deflection. If that is ruled out, the code
  // below looks for a transfer partner among the other calls.
  channel_iterator ringing = calls_.ringing_channel();
  if (ringing.valid() && !services_.settings.setting_bool(sid::disable_deflection, -1)) {
    bool only_ringing = calls_.count_channels(line_status::ringing, true) == 0;
    // When there are other calls besides the ringing one, a fixed key is taken to mean those, and
    // a function key is needed to deflect.
    if (only_ringing || keys_.key_is_function_key != 0) {
      // The partner is marked before the state changes, because enter_on_transfer backs out at
      // once when transfer_source is empty.
      marks_.transfer_source = ringing;
      cmc_for_active_call(false);
      machine_.goto_state(gui_state::transfer);
      return true;
    }
  }
  channel_iterator partner;
  // The partner is the held call the user is looking at, else a call in ringback, else the
  // connected one. With none of these the key is reported as not handled.
  if (machine_.state == gui_state::holding && calls_.holding_call.valid()) partner = calls_.holding_call;
  if (!partner.valid()) partner = find(line_status::ringback);
  if (!partner.valid()) partner = find(line_status::connected);
  if (!partner.valid()) return false;
  set_transfer_partner(partner);
  channel_iterator held = find(line_status::holding);
  // With call_join_xfer on, exactly one held call and a different partner, there is nothing to
  // choose, so the two are joined without the Transfer screen. For example, A held and B connected
  // gives attended_transfer(A, B). If the partner is itself the held call, the screen opens
  // instead.
  if (calls_.count_channels(line_status::holding, false) == 1 && held != partner &&
      services_.settings.setting_bool(sid::call_join_xfer, -1)) {
    attended_transfer(held, partner);
    machine_.goto_best_state(false);
    return true;
  }
  // Without a held call the screen could mostly lead to a blind transfer. If that is disabled, the
  // key puts the connected call on hold instead, so that a second call can be made, and still
  // counts as handled.
  if (find(line_status::holding).valid() || !services_.settings.setting_bool(sid::disable_blind_transfer, -1)) {
    machine_.goto_state(gui_state::transfer);
    return true;
  }
  channel_iterator talking = find(line_status::connected);
  if (talking.valid() && calls_.hold_channel(talking, 0)) machine_.goto_best_state(false);
  return true;
}

// An invalid channel leaves the earlier partner in place; it does not clear the mark.
void gui_call_features::set_transfer_partner(channel_iterator channel) {
  if (channel.valid()) marks_.transfer_source = channel;
}

// While the target number is typed the machine is in edit_number, not in transfer, so the flag
// together with a valid partner also counts as pending.
bool gui_call_features::transfer_pending() {
  return machine_.state == gui_state::transfer || (marks_.awaiting_transfer_target && marks_.transfer_source.valid());
}

// ---- candidates -------------------------------------------------------------

bool gui_call_features::select_transfer_target(bool forwards) {
  // Candidates are meaningless without a partner to compare them with, so a stale target is
  // dropped too.
  if (!marks_.transfer_source.valid()) {
    marks_.transfer_target = channel_iterator();
    return false;
  }
  list<line_status>& channels = calls_.channels;
  channel_iterator it = marks_.transfer_target;
  // Starting without a target means starting at one end of the list, so a single pass covers it
  // all and counts as wrapped from the outset. Starting from a target, the walk may pass the end
  // once, and the second time it stops.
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
    // Closed calls and the partner itself are skipped. With channels 1, 2, 3, partner 2 and target
    // 3, a step forwards runs off the end, wraps and picks 1. If the old target is the sole
    // candidate, the walk comes round to it and still returns true.
    if (it->call_state != line_status::closed && it->id != marks_.transfer_source->id) {
      marks_.transfer_target = it;
      return true;
    }
    if (forwards) ++it;
    else --it;
  }
  marks_.transfer_target = channel_iterator();
  return false;
}

// Returns true when it has moved the machine on to another state, in which case the caller must
// stop. False means that partner and target are both valid and not closed.
bool gui_call_features::check_transfer_partners() {
  if (!marks_.transfer_source.valid() || marks_.transfer_source->call_state == line_status::closed) {
    marks_.transfer_source = channel_iterator();
    finish_pending_conference();
    machine_.goto_best_state(true);
    return true;
  }
  // A target that has closed since the last key or redraw is replaced by the next candidate; when
  // there is none, the user is asked for a number.
  if (marks_.transfer_target.valid() && marks_.transfer_target->call_state != line_status::closed) return false;
  marks_.transfer_target = channel_iterator();
  if (select_transfer_target(true)) return false;
  enter_transfer_number();
  return true;
}

void gui_call_features::enter_transfer_number() {
  clear_number_entry();
  // The flag must be set before the state changes: leave_transfer reads it and would otherwise
  // clear transfer_source, leaving the number typed next without a partner.
  marks_.awaiting_transfer_target = true;
  machine_.goto_state(gui_state::edit_number);
}

// Ends a transfer that was waiting for a number, and does nothing when none was. The calls noted
// by enter_on_transfer are retrieved, so the user gets back to the conversation held for the
// transfer.
void gui_call_features::finish_pending_conference() {
  if (!marks_.awaiting_transfer_target) return;
  send_cmc_event(false);
  marks_.awaiting_transfer_target = false;
  marks_.transfer_source = channel_iterator();
  list<unsigned> keep;
  for (unsigned id : transfer_held_calls) {
    channel_iterator c = calls_.find_channel_by_id(static_cast<int>(id));
    // The ids may belong to calls that have ended or changed state meanwhile, so each is looked up
    // again and kept only if it is still holding.
    if (c.valid() && c->call_state == line_status::holding) keep.push_back(id);
  }
  transfer_held_calls.clear();
  if (!keep.empty()) calls_.retrieve_calls(keep);
}

// ---- the Transfer state -----------------------------------------------------

void gui_call_features::enter_on_transfer() {
  if (!marks_.transfer_source.valid()) {
    machine_.goto_best_state(true);
    return;
  }
  // Remembers that the screen was reached from number entry, before the flag is reset. The last
  // step of this method depends on it.
  bool came_back = marks_.awaiting_transfer_target;
  marks_.awaiting_transfer_target = false;
  preset_transfer_entry();
  marks_.transfer_target = channel_iterator();
  transfer_held_calls.clear();
  // The connected calls are noted before other_calls_hold_due is raised, because once they are
  // held they could not be told from calls that were on hold already.
  for (const line_status& c : calls_.channels)
    if (c.call_state == line_status::connected) transfer_held_calls.push_back(static_cast<unsigned>(c.id));
  // A ringing partner is to be deflected to a number, so no other calls are held for it and no
  // candidate is picked.
  if (marks_.transfer_source->call_state != line_status::ringing) {
    events.raise(&call_features_events::other_calls_hold_due, channel_iterator());
    if (select_transfer_target(true)) return;
  }
  // With no candidate, the first visit goes straight on to number entry. Coming back from there
  // must not open it again, or the user could never leave it.
  if (!came_back) enter_transfer_number();
  else machine_.goto_best_state(true);
}

void gui_call_features::leave_transfer() {
  clear_transfer_entry();
  transfer_auto_dial_timer.stop();
  const bool partner_rings = marks_.transfer_source.valid() && marks_.transfer_source->call_state == line_status::ringing;
  // The event is held back when number entry follows for a ringing partner while another call is
  // connected; finish_pending_conference sends it then. The partner likewise outlives this state
  // only if a number is still awaited.
  if (!marks_.awaiting_transfer_target || !(partner_rings && find(line_status::connected).valid())) send_cmc_event(false);
  if (!marks_.awaiting_transfer_target) marks_.transfer_source = channel_iterator();
}

void gui_call_features::user_input_on_transfer() {
  str value = services_.settings.setting(sid::auto_dial);
  // "off", zero, negative values and text that is no number all leave automatic dialling off.
  // Otherwise the seconds pass through timeout_limit_secs and become milliseconds, so a result of
  // 5 starts a timer of 5000.
  if (value.equals(str("off")) || value.to_int(0) <= 0) return;
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(value.to_int(0)));
  TIMEOUT_START(transfer_auto_dial_timer, static_cast<int>(secs * 1000), transfer_auto_dial_expired, 0, this, nullptr);
}

// Runs the ENTER key's path, so an automatic transfer passes the same checks as a manual one. With
// no dial text the expiry has no effect.
void gui_call_features::transfer_auto_dial_expired(void* features, void*) {
  gui_call_features* f = self(features);
  if (!f->dial_text().empty()) f->key_on_transfer(str("ENTER"));
}

bool gui_call_features::key_on_transfer(const str& key) {
  // Calls can end between two keys, so the marks are checked before the key is looked at. If that
  // changed the state, the key is dropped.
  if (check_transfer_partners()) return false;
  bool both = marks_.transfer_source.valid() && marks_.transfer_target.valid();
  auto finish = [this]() {
    finish_pending_conference();
    machine_.goto_best_state(true);
  };
  auto transfer = [&]() {
    // The picked target goes first and the partner second. If the target is still in ringback,
    // InterfaceTransfer then replaces it by its number and transfers the partner there.
    InterfaceTransfer(str(marks_.transfer_target->id, 0), str(marks_.transfer_source->id, 0), true, true);
    finish();
  };
  if (key_is(key, {"CANCEL", "F_CANCEL"})) {
    finish();
    return false;
  }
  if (key_is(key, {"F_EDIT", "F_DIAL"})) {
    enter_transfer_number();
    return false;
  }
  // The first digit opens number entry and is then given to the machine again, so that the new
  // state receives it and the user need not type it twice.
  if (gui_edit::is_dial_char(key)) {
    enter_transfer_number();
    return machine_.on_key(key);
  }
  if (key_is(key, {"ENTER", "F_OK", "TRANSFER", "F_TRANSFER"})) {
    if (both) transfer();
    return false;
  }
  if (key_is(key, {"ONHOOK"})) {
    if (both) {
      transfer();
      return false;
    }
    key_on_transfer(str("CANCEL"));
    const bool headset = audio_.audio_device == gui_audio::kAudioHandset &&
                         services_.settings.setting(sid::headset_active) == "on";
    audio_.set_audio_device(headset ? gui_audio::kAudioHeadset : gui_audio::kAudioSpeaker);
    finish();
    return false;
  }
  if (key_is(key, {"F_RIGHT", "RIGHT", "F_HALF_RIGHT"})) {
    select_transfer_target(true);
    machine_.DisplayState(false, false);
    return true;
  }
  if (key_is(key, {"F_LEFT", "LEFT", "F_HALF_LEFT"})) {
    select_transfer_target(false);
    machine_.DisplayState(false, false);
    return true;
  }
  if (keys_.fixed_key_is_configured(key)) {
    str type, value;
    keys_.fixed_key_definition(key, type, value);
    // A fixed key set to F_TRANSFER is run again under that name and so reaches the ENTER branch
    // above. Key events of other kinds go to the general fallback.
    if (type.equals(str("keyevent")) && key_is(value, {"F_TRANSFER"})) return key_on_transfer(value);
    if (!type.equals(str("keyevent"))) return handle_fkey(key);
    return calls_.call_key_fallback(key);
  }
  int index = key_names::parse_fkey_index(key);
  if (index >= 0 && index < gui_keys::kFkeys) {
    str type = keys_.fkey_type(index);
    if (type.empty()) return false;
    // Keys that carry a destination transfer the partner to it at once, without regard to the
    // candidate on the screen.
    if (key_is(type, {"dest", "speed", "blf", "presence", "bossadmin"})) {
      // The first field of the identity text counts from 1, while make_dial_uri takes an index
      // from 0: "2" gives index 1. Zero, unreadable text or a number above kIdentities falls back
      // to the current identity.
      int identity = keys_.fkey_identity_text(index).field(0, ' ').to_int(0);
      unsigned identity_index = identity >= 1 && identity <= kIdentities
                                    ? static_cast<unsigned>(identity - 1)
                                    : static_cast<unsigned>(services_.settings.current_identity());
      str target = keys_.fkey_value(index).field(0, '|');
      str uri = make_dial_uri(target, identity_index, false, false, false);
      // A key that yields no address leaves the screen and the marks as they are.
      if (!uri.empty() && marks_.transfer_source.valid()) {
        InterfaceTransfer(str(marks_.transfer_source->id, 0), uri, true, false);
        finish();
      }
      return false;
    }
    if (key_is(type, {"keyevent", "button"})) {
      if (key_is(keys_.fkey_value(index), {"F_TRANSFER"})) return key_on_transfer(str("F_TRANSFER"));
      return handle_fkey(key);
    }
    return false;
  }
  return calls_.call_key_fallback(key);
}

void gui_call_features::display_on_transfer() {
  if (check_transfer_partners()) return;
  channel_iterator first = marks_.transfer_target;
  // Finds out whether there is a choice by stepping forwards once: with a single candidate the
  // step returns to it. With several, the step back restores the selection, and the left and right
  // softkeys are offered.
  bool several = select_transfer_target(true) && marks_.transfer_target != first;
  if (several) select_transfer_target(false);
  else marks_.transfer_target = first;
  int keys[4] = {several ? display_.softkey_for_key_action(str("F_LEFT")) : 0,
                 display_.softkey_for_key_action(str("F_DIAL")), display_.softkey_for_key_action(str("F_CONTACTPOOL")),
                 several ? display_.softkey_for_key_action(str("F_RIGHT")) : 0};
  str centre = marks_.transfer_target.valid() ? marks_.transfer_target->remote : str();
  display_.draw_plain_call_screen(get_text(253), centre, str(), keys, 0);
}

// ---- the transfer service ---------------------------------------------------

int gui_call_features::InterfaceTransfer(const str& a, const str& b, bool a_is_channel, bool b_is_channel) {
  // Returns 0 when the transfer was passed on, 1 when a partner or number is lacking, 2 for an
  // unknown channel id and 4 when deflection or blind transfer is refused.
  channel_iterator src, dst;
  str number_a, number_b;
  if (a_is_channel) {
    src = calls_.find_channel_by_id(a.to_int(-1));
    if (!src.valid()) return 2;
  } else {
    number_a = uri_of(a);
  }
  if (b_is_channel) {
    dst = calls_.find_channel_by_id(b.to_int(-1));
    if (!dst.valid()) return 2;
  } else {
    number_b = uri_of(b);
  }
  if (!number_a.empty()) log9("InterfaceTransfer: number_a = %s\n", number_a);
  if (!number_b.empty()) log9("InterfaceTransfer: number_b = %s\n", number_b);
  // Keeps the first call at hand after src is emptied below, since an unanswered call must still
  // be joined or ended once the other party is transferred.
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
  // The first side is now just a number or an unanswered call, so the second call is the one to be
  // sent there: deflected if it rings, otherwise transferred.
  if (!src.valid()) {
    if (number_a.empty() || !dst.valid()) {
      log8("InterfaceTransfer: no valid transfer partners found\n");
      return 1;
    }
    log9("InterfaceTransfer: dst_itr is set\n");
    if (dst->call_state == line_status::ringing) {
      if (services_.settings.setting_bool(sid::disable_deflection, -1)) {
        log9("rejecting to deflect call cause disable_deflection is set.\n");
        return 4;
      }
      deflect_call(dst, number_a);
    } else if (services_.settings.setting_bool(sid::attended_transfer_on_ringing, -1)) {
      log9("InterfaceTransfer: attended transfer on ringing\n");
      if (!src_channel.valid()) return 1;  // nothing to connect the destination to
      // With attended_transfer_on_ringing on, attended_transfer skips its blind detour and hands
      // both ids to the stack, after which the local channel of the unanswered call is removed.
      attended_transfer(dst, src_channel);
      calls_.delete_channel(src_channel, kReasonTransferred);
    } else {
      // The blind transfer goes first, and the phone's own attempt to reach the number is ended
      // only when it was accepted. A refusal leaves that attempt running.
      if (!blind_transfer_channel(&dst, number_a)) return 4;
      if (src_channel.valid()) {
        if (src_channel->call_state == line_status::calling || src_channel->call_state == line_status::ringback)
          calls_.cancel_outgoing_calls(3);
        else if (src_channel->call_state == line_status::auto_redial)
          calls_.delete_channels(line_status::auto_redial, line_status::auto_redial, kReasonDeleted);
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
    if (services_.settings.setting_bool(sid::disable_deflection, -1)) {
      log9("rejecting to deflect call cause disable_deflection is set.\n");
      return 4;
    }
    deflect_call(src, number_b);
    return 0;
  }
  return blind_transfer_channel(&src, number_b) ? 0 : 4;
}

void gui_call_features::attended_transfer(channel_iterator source, channel_iterator target) {
  if (!source.valid() || !target.valid()) return;
  // A target still in ringback is not joined unless the setting permits it. Its call is dropped
  // and the source is sent blind to the same number; if blind transfer is disabled as well,
  // nothing is changed.
  if (!services_.settings.setting_bool(sid::attended_transfer_on_ringing, -1) &&
      target->call_state == line_status::ringback) {
    if (services_.settings.setting_bool(sid::disable_blind_transfer, -1)) return;
    // The number is copied first, because delete_channel erases the entry it is read from.
    str number = target->remote;
    calls_.delete_channel(target, kReasonDeleted);
    blind_transfer_channel(&source, number);
    return;
  }
  // The id is taken before the stack is called, so that the clean-up of pending_channel_ids
  // afterwards need not touch the channel.
  unsigned source_id = static_cast<unsigned>(source->id);
  services_.sip.attended_transfer(str(source->id, 0), str(target->id, 0));
  auto it = pending_channel_ids.find(source_id);
  if (it.valid()) pending_channel_ids.erase(it);
}

bool gui_call_features::blind_transfer_channel(channel_iterator* channel, const str& target) {
  if (channel == nullptr) return false;
  return blind_transfer(*channel, target);
}

bool gui_call_features::blind_transfer(channel_iterator channel, const str& target) {
  if (!channel.valid()) return false;
  if (services_.settings.setting_bool(sid::disable_blind_transfer, -1)) {
    log9("rejected blind transfer, cause setting disable_blind_transfer is on.\n");
    return false;
  }
  log9("doing blind transfer.\n");
  // Works on a copy, since apply_speed_dial may replace the text by the number stored for it.
  str number = target;
  apply_speed_dial(number);
  // The channel's identity counts from 1 and the index from 0, so identity 3 gives 2. A channel
  // without a valid identity uses the current one.
  int identity = channel->identity >= 1 && channel->identity <= kIdentities ? channel->identity - 1
                                                                            : services_.settings.current_identity();
  str uri = make_dial_uri(number, static_cast<unsigned>(identity), false, true, true);
  str id(channel->id, 0);
  services_.sip.transfer_call(id, uri);
  events.raise(&call_features_events::action_url, "transfer", id);
  events.raise(&call_features_events::action_url, "blind_transfer", id);
  auto it = pending_channel_ids.find(static_cast<unsigned>(channel->id));
  if (it.valid()) pending_channel_ids.erase(it);
  // True means that the request went to the stack, not that the transfer succeeded.
  return true;
}

void gui_call_features::deflect_call(channel_iterator ringing, const str& target) {
  if (!ringing.valid()) return;
  str id(ringing->id, 0);
  events.raise(&call_features_events::action_url, "missed", id);
  events.raise(&call_features_events::action_url, "disconnected", id);
  // InterfaceTransfer checks this setting before it calls; for other callers the ringing call is
  // refused as busy here instead of being redirected.
  if (services_.settings.setting_bool(sid::disable_deflection, -1)) {
    log9("rejected deflecting incoming call (setting disable_deflection is on), returning busy here instead.\n");
    services_.sip.reject_call(id, str("486 Busy Here"));
    ringing->call_status_text = "Redirection not possible";
    calls_.add_missed_call(ringing);
    ringing->terminate(kReasonTidy);
  } else {
    log9("deflected incoming call.\n");
    str uri =
        make_dial_uri(target, static_cast<unsigned>(services_.settings.current_identity()), false, true, true);
    services_.sip.redirect_call(id, uri, str("user-busy"));
    events.raise(&call_features_events::action_url, "transfer", id);
    events.raise(&call_features_events::action_url, "blind_transfer", id);
    ringing->call_status_text = str("Redirected to ") + target;
    events.raise(&call_features_events::action_url, "missed", id);
    calls_.add_missed_call(ringing);
    ringing->close(kReasonTidy);
  }
  // Either way the ringing partner is gone, so a pending number entry is closed and the calls held
  // for it are retrieved.
  finish_pending_conference();
}

// ---- when a transfer fails --------------------------------------------------

void gui_call_features::if_transfer_failed(const str& call_id, bool retrieve) {
  // The monitor is notified even if the channel no longer exists; the remaining steps need the
  // channel.
  services_.events.Notify(EventMonitor::CallAction, EventMonitor::TransferCompleted, call_id);
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  if (!channel.valid()) return;
  // The call is retrieved only if the user is not dialling, waiting for an answer or talking on
  // some channel, so that a late failure does not break into that.
  if (retrieve && !calls_.find_channel(list<int>{line_status::offhook, line_status::calling, line_status::ringback,
                                                 line_status::connected},
                                       false, false)
                       .valid())
    events.raise(&call_features_events::call_retrieve_due, channel, false);
  machine_.goto_best_state(false);
  services_.sip.clear_refer_to(call_id);
  events.raise(&call_features_events::message_shown, get_text(976), get_text(1162), kTransferFailedMs, 0);
}

// ---- a call from a given identity -------------------------------------------

void gui_call_features::call_on_identity(const str& number, const str& local_address, const str& request_target,
                                         const str& extra_headers, int identity) {
  if (identity < 1 || identity > kIdentities || number.empty()) return;
  channel_iterator channel;
  // On a shared line the channel must already be off hook with this very identity; no new one is
  // allocated here. Otherwise the request is dropped.
  if (keys_.is_shared_line(identity)) {
    channel = find(line_status::offhook);
    if (!channel.valid() || channel->identity != identity) return;
  } else {
    // All calls are checked before any is put on hold, so one call whose hold is blocked stops the
    // request with nothing changed.
    for (const line_status& c : calls_.channels) {
      if (c.call_state != line_status::connected && c.call_state != line_status::on_hold) continue;
      if (services_.sip.is_hold_blocked(str(c.id, 0))) return;
    }
    events.raise(&call_features_events::other_calls_hold_due, channel_iterator());
    int& last_channel_id = calls_.last_channel_id;
    channel = allocate_channel(last_channel_id + 1, false, -1, number, local_address, identity);
    if (!channel.valid()) return;
    // last_channel_id is a reference into calls_, and it advances only after success, so a refused
    // allocation uses up no id.
    ++last_channel_id;
  }
  calls_.start_channel_call(number, local_address, request_target, extra_headers, channel);
}

void gui_call_features::mark_safe_transfer(int id) {
  // An id is stored once at most, so a single take_safe_transfer removes the mark completely.
  if (!safe_transfers.contains(id)) safe_transfers.push_back(id);
}

bool gui_call_features::take_safe_transfer(int id) {
  for (list<int>::iterator it = safe_transfers.begin(); it.valid(); ++it) {
    if (*it != id) continue;
    // The mark is used up by the first query: a second one for the same id returns false. The loop
    // ends here because the erased position must not be advanced.
    safe_transfers.erase(it);
    return true;
  }
  return false;
}
