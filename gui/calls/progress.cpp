// The SIP stack's reports of calls that drive the call screens: an
// incoming call offered and ringing, the progress and answer of outgoing
// calls and the end of an incoming one. Each finds the channel by its call
// id, changes it and asks the host for the best screen state.

#include "core/log.h"
#include "device/media_interface.h"
#include "emergency/emergency_calls.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

// The event words of each incoming call, made once.
const str kIncomingCallEvent("incoming_call");
const str kMissedEvent("missed");
const str kDisconnectedEvent("disconnected");
const str kRingStatus("RING");
const str kClosedStatus("CLOSED");

}  // namespace

// After a call ended, failed or connected: a held-back call-completion
// request is dropped, else the active one ends unless the user waits on it.
void gui_calls::end_call_completion_after_call() {
  if (!marks.cc_pending_id.empty()) events.raise(&calls_events::call_completion_request_dropped);
  else if (marks.call_completion_unwatched()) events.raise(&calls_events::call_completion_watch_ended);
}

// ---- incoming calls -------------------------------------------------------------

// Whether the offered call is refused before it gets a channel (the
// phone book's deny class, DND, busy, forwarding); a refused call is
// denied here.
bool gui_calls::dnd_allowed(int identity) {
  if (identity < 1 || identity > kIdentities || identities_.ocs_identity_state(identity) == 0 ||
      settings_.setting_bool(sid::no_dnd, -1))
    return false;
  if (!identity_registered(identity)) return false;
  return settings_.setting_bool(aid::dnd_mode, identity);
}

bool gui_calls::refused_before_ringing(const incoming_call& call, int identity) {
  bool own = identity >= 1 && identity <= kIdentities;
  str caller_class;
  bool vip = false;
  if (events.ask(&calls_events::caller_in_phone_book, false, call.caller, call.other_party, caller_class)) {
    if (caller_class.equals(str("deny"))) {
      events.raise(&calls_events::offered_call_refused, call.call_id, str("user-busy"), call.other_party, identity);
      return true;
    }
    vip = caller_class.equals(str("vip"));
  }
  if (!vip && dnd_allowed(identity) &&
      !(own && settings_.setting_bool(aid::using_server_managed_dnd, identity))) {
    events.raise(&calls_events::offered_call_refused, call.call_id, str("user-busy"), call.other_party, identity);
    add_incoming_call(identity - 1, call.caller);
    return true;
  }
  bool no_call_waiting = !cwi_allowed || settings_.setting(sid::call_waiting) == "off" || services_.emergency.is_call_active();
  gui_state shown = machine_.state;
  bool another_call = shown != gui_state::auto_redial && count_channels(line_status::closed, true) > 0;
  bool forward_always =
      (settings_.setting_bool(sid::redirect_allways, -1) &&
       !(own && settings_.setting_bool(aid::using_server_managed_fwd_all, identity))) ||
      (own && !settings_.setting(aid::redirect_identity_allways, identity).empty());
  bool forward_busy = settings_.setting_bool(sid::redirect_on_busy, -1) &&
                      !(own && settings_.setting_bool(aid::using_server_managed_fwd_busy, identity));
  bool forward_now = settings_.setting_bool(sid::redirect_on_timeout, -1) &&
                     !(own && settings_.setting_bool(aid::using_server_managed_fwd_time, identity)) &&
                     settings_.setting(sid::redirect_time).to_int(0) == 0;
  bool inhibited = services_.sip.is_diversion_inhibited(call.call_id);
  bool busy_screen = (no_call_waiting || forward_busy) &&
                     (shown == gui_state::ringing || shown == gui_state::edit_number || shown == gui_state::calling);
  if ((no_call_waiting && another_call) || busy_screen) {
    if (!settings_.setting_bool(sid::ignore_missed_calls_on_busy, -1))
      add_incoming_call(identity - 1, call.caller);
    events.raise(&calls_events::offered_call_refused, call.call_id, str("user-busy"), call.other_party, identity);
    return true;
  }
  if (!inhibited && (forward_always || forward_now)) {
    events.raise(&calls_events::offered_call_refused, call.call_id, str("unconditional"), call.other_party,
                 identity);
    return true;
  }
  return false;
}

void gui_calls::if_ring(const incoming_call& call) {
  const str& call_id = call.call_id;
  if (log_get_level(LOG_MOD_SIP) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_SIP, "if_ring(%s, %d, %s, %d)\n", call_id.c_str(), call.remote_ice,
               call.identity_text.c_str(), call.intercom);
  delete_channels(line_status::closed, line_status::closed, 6);
  events.raise(&calls_events::call_status, kRingStatus, call_id, call.caller, str(), call.picture);
  int identity = !call.identity_text.empty() ? call.identity_text.to_int(-1) + 1
                                             : identities_.identity_for_address(call.other_party, false);
  const int id = call_id.to_int(-1);
  channel_iterator known = find_channel_by_id(id);
  if (known.valid()) {
    events.raise(&calls_events::call_action, kIncomingCallEvent, known->id_text());
    return;
  }
  if (refused_before_ringing(call, identity)) return;
  channel_iterator channel = allocate_channel(id, true, -1, call.caller,
                                              call.request_uri.empty() ? call.other_party : call.request_uri, identity);
  if (!channel.valid()) {
    events.raise(&calls_events::offered_call_refused, call_id, str("unknown"), call.other_party, identity);
    return;
  }
  channel->contacts.clear();
  channel->contacts.push_back(events.ask(&calls_events::incoming_caller_contact, ContactId(), call.caller, call.reply_number, channel->identity));
  collect_related_contacts(*channel, call.other_party, call.history_info);
  if (call.redirection != 0xffff) channel->diversion = call.redirection;
  const str channel_id = channel->id_text();
  // The stack takes the channel id as the call's id and answers the INVITE with its ringing response.
  services_.sip.change_call_id(call_id, channel_id, true);
  channel->reply_to = call.reply_number;
  channel->subject = call.subject;
  channel->call_center_info = call.call_center;
  channel->security = call.security_flags;
  if (!call.alert_by_url.empty() && call.alert_by_url != "0") channel->ringer_from_url = 1;
  else alert_info_uri.clear();
  channel->remote = call.caller;
  channel->local_address = call.other_party;
  channel->intercom = call.intercom != 0 && forced_answer_trusted ? 1 : 0;
  if (!call.picture.empty()) channel->picture = WebUri(call.picture, true, true);
  channel->direction = call_direction::incoming;
  channel->failure_kind = 0;
  channel->set_call_state(line_status::offered);
  if (call.remote_ice != 0) return;
  ring_ice_ok(channel);
  if (machine_.state != gui_state::transfer) machine_.goto_best_state(true);
  events.raise(&calls_events::call_action, kIncomingCallEvent, channel_id);
}

void gui_calls::ring_ice_ok(channel_iterator channel) {
  if (!channel.valid()) return;
  channel->set_call_state(line_status::ringing);
  str policy = settings_.setting(sid::answer_after_policy);
  bool policy_allows =
      policy == "always" || (policy == "idle" && (machine_.is_idle_state() || machine_.state == gui_state::dialog));
  if (answer_by_hint(channel, policy_allows)) return;
  if (auto_connect_allowed(channel->identity)) {
    auto_connect_channel(channel);
    return;
  }
  // A call that rings while call completion is offered is shown, not the offer.
  if (machine_.state == gui_state::call_completion && marks.cc_offered != 0)
    events.raise(&calls_events::call_completion_offer_waits);
  events.raise(&calls_events::call_rings, channel);
  int open = count_channels(line_status::closed, true);
  int ringing = count_channels(line_status::ringing, false);
  if (open == 0 || (open == 1 && ringing == 1)) {
    if (channel->intercom != 0) {
      audio_.set_intercom_audio_device(true);
    } else {
      str device = settings_.setting(sid::ringer_headset_device);
      if (device == "headset" || device == "headsetloud") audio_.set_intercom_audio_device(false);
      else if (device == "speaker") audio_.set_audio_device(handset_off_hook != 0 ? 2 : 0);
    }
  }
}

void gui_calls::if_ring_ice_ok(const str& call_id) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "SIP: if_ring_ice_ok(%s) invalid\n", call_id.c_str());
    return;
  }
  ring_ice_ok(channel);
  machine_.goto_best_state(machine_.state != gui_state::transfer);
  events.raise(&calls_events::call_action, kIncomingCallEvent, channel->id_text());
}

void gui_calls::SipReportsEndOfIncomingCall(const str& call_id, const str& status, const str& reason,
                                            const str& taken_by, int code) {
  events.raise(&calls_events::call_status, kClosedStatus, call_id, str(), str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  channel->failure_kind = 0;
  if (channel->ringer_from_url != 0) alert_info_uri.clear();
  if (!reason.empty()) {
    channel->end_reason = reason;
    channel->end_text = reason;
    if (reason == "Call completed elsewhere" && !taken_by.empty())
      channel->end_text =
          get_text(1136).trim() + " " + party_text(taken_by) + " " + get_text(1137).trim();
  } else if (code == 370) {
    channel->end_text = get_text(1185);
  } else if (code == 371) {
    channel->end_text = get_text(1186);
  }
  channel->end_status = status;
  bool was_holding = channel->call_state == line_status::holding;
  if (channel->call_state == line_status::ringing) {
    add_missed_call(channel);
    events.raise(&calls_events::call_action, kMissedEvent, call_id);
    events.raise(&calls_events::call_action, kDisconnectedEvent, call_id);
    channel->timer.stop();
  } else if (channel->talking()) {
    channel->record_duration();
  } else if (channel->call_state == line_status::calling || channel->call_state == line_status::ringback) {
    events.raise(&calls_events::call_action, kDisconnectedEvent, call_id);
  }
  end_recording_with(channel);
  // The far end has ended the call: nothing more goes to the stack.
  channel->close(1);
  end_call_completion_after_call();
  // An open minibrowser document gives way; closing it picks the state.
  if (machine_.state == gui_state::minibrowser) events.raise(&calls_events::call_ended_over_document);
  else machine_.goto_best_state(true);
  if (was_holding) holding_call = find_channel(line_status::holding);
  machine_.DisplayState(false, false);
}

// The recorder's call (the last connected one) ends with the call it
// records.
void gui_calls::end_recording_with(channel_iterator ended) {
  channel_iterator recorded = find_channel(line_status::connected);
  if (!recorded.valid() || ended->recording == 0 || recorded->recording == 0) return;
  recorded->recording = 0;
  if (count_channels(line_status::connected, false) != 2 || recorded != ended) return;
  channel_iterator recorder = find_channel(list<int>{line_status::connected}, true, false);
  if (recorder.valid() && recorder != ended) recorder->terminate(6);
}

// ---- outgoing calls ---------------------------------------------------------------

void gui_calls::if_ringing(const str& call_id, const str& progress, const str& picture, int security_flags) {
  events.raise(&calls_events::call_status, "FREE", call_id, str(), picture, str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  str kind, rest;
  progress.split_at(str(":"), kind, rest);
  if (!kind.equals(str("TRYING"))) {
    if (channel->call_state != line_status::calling && channel->call_state != line_status::ringback)
      log_printf(LOG_DEBUG0, LOG_MOD_GUI,
                 "Stack says other side is ringing although connection is neither calling nor ringback\n");
    channel->set_call_state(line_status::ringback);
  }
  channel->call_status_text = rest;
  channel->local_tone = kind.equals(str("LOCAL")) ? 1 : 0;
  if (!picture.empty() || channel->picture.IsSet()) channel->picture = WebUri(picture, true, true);
  channel->security = security_flags;
  machine_.DisplayState(false, false);
  machine_.goto_best_state(false);
}

void gui_calls::if_early_media(const str& call_id) {
  if (machine_.state != gui_state::calling || !find_channel_by_id(call_id.to_int(-1)).valid()) return;
  if (muted == 0 && settings_.setting_bool(sid::rtp_early_media_muted, -1)) {
    muted = 1;
    muted_by_early_media = true;
    // The microphone goes quiet now, not at the next audio change.
    audio_.set_mic_gain(0);
  }
}

void gui_calls::if_connected(const str& call_id, int security_flags, int announce) {
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_connected(%s, %d, %d)\n", call_id.c_str(), security_flags, announce);
  events.raise(&calls_events::call_status, "CONNECTED", call_id, str(), str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "if_connected: could not find connection[%s]\n", call_id.c_str());
    return;
  }
  channel->security = security_flags;
  channel->failure_kind = 0;
  call_state_e s = channel->call_state;
  if (s == line_status::connected || s == line_status::calling || s == line_status::ringback ||
      s == line_status::ringing || s == line_status::on_hold) {
    channel->set_call_state(line_status::connected);
    end_call_completion_after_call();
    if (announce != 0) mark_connected_once(*channel);
  } else if (s != line_status::holding) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "Stack says call is connected although connection is %s\n",
               channel->call_state_name().c_str());
  }
  str keys = channel->post_connect_keys;
  channel->post_connect_keys.clear();
  machine_.goto_best_state(false);
  if (!keys.empty()) services_.media.GenerateKeys(keys);
}

void gui_calls::if_busy(const str& call_id, const str& reason, const str& detail) {
  events.raise(&calls_events::call_status, "BUSY", call_id, reason, str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  events.raise(&calls_events::call_action, kDisconnectedEvent, call_id);
  channel->failure_kind = 0;
  channel->end_text = get_text(98);
  channel->failure_detail = detail;
  if (channel->call_state == line_status::offhook) {
    channel->seize_pending = false;
  } else if (settings_.setting_bool(sid::auto_redial, -1) && !find_channel(line_status::auto_redial).valid()) {
    channel->set_call_state(line_status::auto_redial);
    machine_.goto_state(gui_state::auto_redial);
    return;
  }
  channel->close(0);
  machine_.goto_best_state(false);
}

void gui_calls::if_unreach(const str& call_id, const str& reason, const str& detail) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "if_unreach(%s, %s, %s) invalid id\n", call_id.c_str(), reason.c_str(),
               detail.c_str());
    return;
  }
  if (reason.equals(str("INCOMPLETE"))) {
    channel->set_call_state(line_status::offhook);
    set_typed_text(channel->remote);
  } else {
    events.raise(&calls_events::call_action, kDisconnectedEvent, call_id);
    bool code = !channel->remote.empty() && (channel->remote[0] == '*' || channel->remote[0] == '#');
    channel->failure_kind = code && !reason.equals(str("FORBIDDEN")) ? 3 : 2;
    channel->close(5);
    channel->end_reason = reason;
    channel->end_text = reason;
    channel->failure_detail = detail;
  }
  end_call_completion_after_call();
  machine_.goto_best_state(false);
}
