// The SIP stack's reports of calls: an incoming call offered and ringing,
// the progress and answer of outgoing calls and the end of any call. Each
// finds the channel by its call id, changes it and asks for the best screen
// state. The reports the calls handle alone (the INVITE's hints, failed and
// finished calls, the hold state of both sides) are the calls component's
// (gui/calls/events.cpp, gui/calls/hold_events.cpp).

#include "core/clock.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/sip_text.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip/sip_tools.h"

// After a call ended, failed or connected: a held-back call-completion
// request is dropped, else the active one ends unless the user waits on it.
void gui_object::end_call_completion_after_call() {
  if (!cc_pending_id.empty()) call_completion_clear();
  else if (!cc_subscription_id.empty() && cc_waiting == 0) call_completion_unsubscribe();
}

// ---- incoming calls -------------------------------------------------------------

void gui_object::if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party,
                         const str& picture, const str& identity_text, const str& reply_number, int security_flags,
                         const str& request_uri, const str& alert_by_url, int intercom, int redirection,
                         const list<str>& history_info, const str& subject, const str& call_center) {
  if (log_get_level(LOG_MOD_SIP) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_SIP, "if_ring(%s, %d, %s, %d)\n", call_id.c_str(), remote_ice,
               identity_text.c_str(), intercom);
  delete_channels(line_status::closed, 6);
  push_web_call_status("RING", call_id, caller, str(), picture);
  // The stack's identity text counts from 0 and the GUI from 1, so "2" becomes identity 3. Text
  // that yields the fallback -1 becomes 0, which stands for no identity. Without any text the
  // called address decides.
  int identity = !identity_text.empty() ? identity_text.to_int(-1) + 1 : identity_for_address(other_party, false);
  // A call id that already has a channel is a repeated report: it sends the action URL again but
  // allocates no second channel.
  channel_iterator known = find_channel_by_id(call_id.to_int(-1));
  if (known.valid()) {
    send_action_url("incoming_call", str(known->id, 0), str(), 0);
    return;
  }
  // Guards the per-identity settings below: they are consulted only for an identity from 1 to
  // kIdentities. Where such an identity has its DND or forwarding managed by the server, the
  // phone's own switch for that feature is passed over.
  bool own = identity >= 1 && identity <= kIdentities;
  str caller_class;
  // Being "vip" lifts the DND check and nothing else; the call-waiting and forwarding checks
  // further down still apply to the caller.
  bool vip = false;
  // The caller's address is worked out only when there is a book to look in.
  if (!tbook_entries.empty() && caller_in_phone_book(user_at_host(caller), other_party, caller_class)) {
    // A denied caller is refused before DND is looked at and, unlike a call refused by DND, gets
    // no entry in the call lists.
    if (caller_class.equals(str("deny"))) {
      deny_call(call_id, str("user-busy"), other_party, identity, false);
      return;
    }
    vip = caller_class.equals(str("vip"));
  }
  if (!vip && dnd_allowed(identity) && !(own && setting_bool(aid::using_server_managed_dnd, identity))) {
    deny_call(call_id, str("user-busy"), other_party, identity, false);
    call_lists.AddIncoming(identity - 1, ContactId(), caller, str());
    return;
  }
  bool no_call_waiting = !cwi_allowed || setting(sid::call_waiting) == "off" ||
                         links_.emergency.is_call_active();
  // Counted before this call has a channel of its own, so a result above 0 means some other call
  // is open. The auto-redial screen is exempt, since the call waiting there should not make the
  // phone look busy.
  bool another_call = state != gui_state::auto_redial && count_channels(line_status::closed, true) > 0;
  // Two independent sources: the phone-wide switch, which server management of the identity turns
  // off, and the identity's own forwarding target, which counts whenever it is not empty.
  bool forward_always = (setting_bool(sid::redirect_allways) && !(own && setting_bool(aid::using_server_managed_fwd_all,
                                                                                         identity))) ||
                        (own && !setting(aid::redirect_identity_allways, identity).empty());
  bool forward_busy = setting_bool(sid::redirect_on_busy) && !(own && setting_bool(aid::using_server_managed_fwd_busy,
                                                                                      identity));
  // Forwarding after a timeout of 0 seconds leaves no time to ring, so it is treated like
  // unconditional forwarding.
  bool forward_now = setting_bool(sid::redirect_on_timeout) &&
                     !(own && setting_bool(aid::using_server_managed_fwd_time, identity)) &&
                     setting(sid::redirect_time).to_int(0) == 0;
  bool inhibited = links_.sip.is_diversion_inhibited(call_id);
  // These screens count as busy even with no other call open. For example, with call waiting off,
  // a user who is typing a number on the edit_number screen is not interrupted.
  bool busy_screen = (no_call_waiting || forward_busy) &&
                     (state == gui_state::ringing || state == gui_state::edit_number || state == gui_state::calling);
  // Tested before forwarding, so a call that meets both conditions is refused as "user-busy" and
  // not as "unconditional". A stack report that inhibits diversion does not affect this refusal,
  // only the forwarding below.
  if ((no_call_waiting && another_call) || busy_screen) {
    if (!setting_bool(sid::ignore_missed_calls_on_busy)) call_lists.AddIncoming(identity - 1, ContactId(), caller, str());
    deny_call(call_id, str("user-busy"), other_party, identity, false);
    return;
  }
  if (!inhibited && (forward_always || forward_now)) {
    deny_call(call_id, str("unconditional"), other_party, identity, false);
    return;
  }
  // From here on the call has a channel. Every refusal above returns before this point, so none of
  // them leaves a channel to clean up.
  channel_iterator channel =
      allocate_channel(call_id.to_int(-1), true, -1, caller, request_uri.empty() ? other_party : request_uri,
                       identity);
  if (!channel.valid()) {
    deny_call(call_id, str("unknown"), other_party, identity, false);
    return;
  }
  channel->contacts.clear();
  channel->contacts.push_back(incoming_caller_contact(caller, reply_number, channel->identity));
  collect_related_contacts(*channel, other_party, history_info);
  // The value 0xffff says that the report carries no redirection, and the channel's diversion
  // stays as it is.
  if (redirection != 0xffff) channel->diversion = redirection;
  str channel_id(channel->id, 0);
  // The stack takes the channel id as the call's id and answers the INVITE with its ringing response.
  links_.sip.change_call_id(call_id, channel_id, true);
  channel->reply_to = reply_number;
  channel->subject = subject;
  channel->call_center_info = call_center;
  channel->security = security_flags;
  // A URL of "0" counts as none. The address itself is kept in alert_info_uri, which belongs to
  // the GUI and not to the channel, so it is emptied for a call without one, and again when a call
  // that used it ends.
  if (!alert_by_url.empty() && alert_by_url != "0") channel->ringer_from_url = 1;
  else alert_info_uri.clear();
  channel->remote = caller;
  channel->local_address = other_party;
  channel->intercom = intercom != 0 && forced_answer_trusted ? 1 : 0;
  if (!picture.empty()) channel->picture = WebUri(picture, true, true);
  channel->direction = 0;
  channel->failure_kind = 0;
  channel->set_call_state(line_status::offered);
  // With ICE still to be settled the channel stays in the offered state. Ringing, the screen
  // change and the action URL then follow from if_ring_ice_ok, which finds the channel by the id
  // given to the stack above.
  if (remote_ice != 0) return;
  ring_ice_ok(channel);
  // An incoming call does not take the screen from a user who is in the middle of a transfer.
  if (state != gui_state::transfer) goto_best_state(true);
  send_action_url("incoming_call", channel_id, str(), 0);
}

// The phone's address, the identity's host, or a server the identity's
// registration trusts (its transport, ":" and the address).
bool gui_object::is_own_host(int identity, const str& host) {
  if (host.equals(setting(sid::ip_adr)) || host.equals(host_of_host_port(setting(aid::user_host, identity))))
    return true;
  // The registrations are indexed by identity - 1, so identity 0 or one past the end must stop
  // here.
  if (identity < 1 || identity > kIdentities) return false;
  const registration& reg = links_.sip.registrations[identity - 1];
  const str entry = reg.flow_transport + ":" + host;
  for (const str& trusted : reg.trusted)
    if (trusted.equals(entry, false)) return true;
  return false;
}

// The other parties an incoming request names: the called address when
// it is not one of the phone's own hosts, and the first History-Info
// target (who diverted the call).
void gui_object::collect_related_contacts(line_status& channel, const str& called, const list<str>& history_info) {
  list<str> addresses;
  if (!called.empty()) {
    str scheme, user, host, port, params, headers;
    parse_sip_url(sip_uri_of(called), scheme, user, host, port, params, headers);
    if (!host.empty() && !is_own_host(channel.identity, host)) addresses.push_back(called);
  }
  if (!history_info.empty()) addresses.push_back(history_info.front());
  for (const str& address : addresses) {
    str display, uri, params;
    parse_contact(address, display, uri, params, false);
    list<str> numbers;
    numbers.push_back(uri);
    ContactId id = contact_id_for_numbers(numbers, channel.identity, true);
    if (!id.IsValid()) continue;
    bool known = false;
    // Duplicates are recognised by contact, not by address: a called address and a History-Info
    // address that lead to the same contact add it once, with the first address stored as its
    // party.
    for (const ContactId& other : channel.related_contacts) known = known || other == id;
    if (known) continue;
    channel.related_contacts.push_back(id);
    store_remote_party(uri, display, id, false);
    if (log_get_level(LOG_MOD_GUI) >= 9)
      log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Call %d names %s\n", channel.id, address.c_str());
  }
}

// Moves a channel to ringing and then decides who answers it. The order matters: an answer by the
// INVITE's hint comes first, then auto-connect, and either one returns before the ring timeout
// starts or the audio device is changed for ringing.
void gui_object::ring_ice_ok(channel_iterator channel) {
  if (!channel.valid()) return;
  channel->set_call_state(line_status::ringing);
  str policy = setting(sid::answer_after_policy);
  // The "idle" policy also accepts the dialog screen, not just the idle state.
  bool policy_allows = policy == "always" || (policy == "idle" && (is_idle_state() || state == gui_state::dialog));
  if (calls_.answer_by_hint(channel, policy_allows)) return;
  if (auto_connect_allowed(channel->identity)) {
    auto_connect_channel(channel);
    return;
  }
  // A call that rings while call completion is offered is shown, not the offer.
  if (state == gui_state::call_completion && cc_offered != 0) call_completion_wait();
  start_ring_timeout(channel);
  // The channel is already ringing and so is part of both counts. A lone incoming call gives open
  // 1 and ringing 1 and may choose the audio device; with a connected call beside it open is 2,
  // and the device in use by that call is left alone.
  int open = count_channels(line_status::closed, true);
  int ringing = count_channels(line_status::ringing, false);
  if (open == 0 || (open == 1 && ringing == 1)) {
    if (channel->intercom != 0) {
      set_intercom_audio_device(true);
    } else {
      str device = setting(sid::ringer_headset_device);
      // For "speaker" the device is 2 with the handset off hook and 0 otherwise. Setting values
      // not named here leave the device as it is.
      if (device == "headset" || device == "headsetloud") set_intercom_audio_device();
      else if (device == "speaker") set_audio_device(handset_off_hook != 0 ? 2 : 0);
    }
  }
}

void gui_object::if_ring_ice_ok(const str& call_id) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "SIP: if_ring_ice_ok(%s) invalid\n", call_id.c_str());
    return;
  }
  ring_ice_ok(channel);
  // The state is read after ring_ice_ok, which may itself have changed the screen by answering the
  // call. On the transfer screen the best state is still asked for, but with false.
  goto_best_state(state != gui_state::transfer);
  send_action_url("incoming_call", str(channel->id, 0), str(), 0);
}

// Also handles channels in the calling and ringback states, so outgoing calls can end here too.
// The web status is sent even when no channel has the id; everything else needs the channel.
void gui_object::SipReportsEndOfIncomingCall(const str& call_id, const str& status, const str& reason,
                                             const str& taken_by, int code) {
  push_web_call_status("CLOSED", call_id, str(), str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  channel->failure_kind = 0;
  if (channel->ringer_from_url != 0) alert_info_uri.clear();
  // A reason text takes precedence over the code; codes 370 and 371 choose a text only when the
  // reason is empty.
  if (!reason.empty()) {
    channel->end_reason = reason;
    channel->end_text = reason;
    if (reason == "Call completed elsewhere" && !taken_by.empty())
      channel->end_text = get_text(1136).trim() + " " + format_remote_identity(taken_by) + " " + get_text(1137).trim();
  } else if (code == 370) {
    channel->end_text = get_text(1185);
  } else if (code == 371) {
    channel->end_text = get_text(1186);
  }
  channel->end_status = status;
  // Noted before the channel is closed, because holding_call must be looked up again afterwards if
  // this was a held call.
  bool was_holding = channel->call_state == line_status::holding;
  // Still ringing means that nobody answered here, so the call is recorded as missed and both
  // action URLs go out. An outgoing call that had not connected sends "disconnected" alone.
  if (channel->call_state == line_status::ringing) {
    add_missed_call(channel);
    send_action_url("missed", call_id, str(), 0);
    send_action_url("disconnected", call_id, str(), 0);
    channel->timer.stop();
  } else if (channel->call_state == line_status::calling || channel->call_state == line_status::ringback) {
    send_action_url("disconnected", call_id, str(), 0);
  }
  // Must run before the close: it looks for the ended call among the connected channels.
  end_recording_with(channel);
  // The far end has ended the call: nothing more goes to the stack.
  channel->close(1);
  end_call_completion_after_call();
  // An open minibrowser document gives way; closing it picks the state.
  if (state == gui_state::minibrowser) MbClose(false, true);
  else goto_best_state(true);
  if (was_holding) holding_call = find_channel(line_status::holding);
  DisplayState(false, false);
}

// The recorder's call (the last connected one) ends with the call it
// records.
void gui_object::end_recording_with(channel_iterator ended) {
  // Both the ended channel and the connected one found here must be marked as recording, else
  // nothing happens.
  channel_iterator recorded = find_channel(line_status::connected);
  if (!recorded.valid() || ended->recording == 0 || recorded->recording == 0) return;
  recorded->recording = 0;
  // The recorder's call is ended only when the recorded call is the one that ended and exactly two
  // calls are connected, the recorded one and the recorder. With three connected, the mark is
  // cleared but no other call is terminated.
  if (count_channels(line_status::connected, false) != 2 || recorded != ended) return;
  channel_iterator recorder = find_channel(list<int>{line_status::connected}, true, false);
  if (recorder.valid() && recorder != ended) recorder->terminate(6);
}

// ---- outgoing calls ---------------------------------------------------------------

void gui_object::if_ringing(const str& call_id, const str& progress, const str& picture, int security_flags) {
  push_web_call_status("FREE", call_id, str(), picture, str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  str kind, rest;
  // The progress has the form kind, colon, text. "LOCAL:Ringing" gives the kind LOCAL, which moves
  // the channel to ringback and sets local_tone, and the status text "Ringing". The kind TRYING
  // updates the text but leaves the call state alone.
  progress.split_at(str(":"), kind, rest);
  if (!kind.equals(str("TRYING"))) {
    // An unexpected state is only logged; the stack's report still wins and the channel becomes
    // ringback.
    if (channel->call_state != line_status::calling && channel->call_state != line_status::ringback)
      log_printf(LOG_DEBUG0, LOG_MOD_GUI,
                 "Stack says other side is ringing although connection is neither calling nor ringback\n");
    channel->set_call_state(line_status::ringback);
  }
  channel->call_status_text = rest;
  channel->local_tone = kind.equals(str("LOCAL")) ? 1 : 0;
  // An empty picture is taken over too if the channel had one, so an earlier picture does not
  // outlast a report without it.
  if (!picture.empty() || channel->picture.IsSet()) channel->picture = WebUri(picture, true, true);
  channel->security = security_flags;
  DisplayState(false, false);
  goto_best_state(false);
}

void gui_object::if_early_media(const str& call_id) {
  if (state != gui_state::calling || !find_channel_by_id(call_id.to_int(-1)).valid()) return;
  // A microphone that is already muted is left alone and muted_by_early_media is not set, which
  // keeps a mute made by the user apart from one made here.
  if (muted == 0 && setting_bool(sid::rtp_early_media_muted)) {
    muted = 1;
    muted_by_early_media = true;
    // The microphone goes quiet now, not at the next audio change.
    set_mic_gain(0);
  }
}

void gui_object::ring_or_early_media(const str&, const str&) {}

void gui_object::if_connected(const str& call_id, int security_flags, int announce) {
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_connected(%s, %d, %d)\n", call_id.c_str(), security_flags, announce);
  push_web_call_status("CONNECTED", call_id, str(), str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "if_connected: could not find connection[%s]\n", call_id.c_str());
    return;
  }
  channel->security = security_flags;
  channel->failure_kind = 0;
  call_state_e s = channel->call_state;
  // A holding channel stays holding, without a log line, when the stack reports it connected.
  // States outside this list are logged and kept, though the security flags above are taken over
  // in either case.
  if (s == line_status::connected || s == line_status::calling || s == line_status::ringback ||
      s == line_status::ringing || s == line_status::on_hold) {
    channel->set_call_state(line_status::connected);
    end_call_completion_after_call();
    if (announce != 0) mark_connected_once(*channel);
  } else if (s != line_status::holding) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "Stack says call is connected although connection is %s\n",
               channel->call_state_name().c_str());
  }
  // The keys are taken off the channel before they are sent, so a later connected report for the
  // same call does not send them again.
  str keys = channel->post_connect_keys;
  channel->post_connect_keys.clear();
  goto_best_state(false);
  if (!keys.empty() && media_interface != nullptr) media_interface->GenerateKeys(keys);
}

void gui_object::if_busy(const str& call_id, const str& reason, const str& detail) {
  push_web_call_status("BUSY", call_id, reason, str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  send_action_url("disconnected", call_id, str(), 0);
  channel->failure_kind = 0;
  channel->end_text = get_text(98);
  channel->failure_detail = detail;
  // A channel that is still off hook is not redialled. Otherwise auto-redial takes the channel if
  // no other one is in that state, and the early return keeps it open instead of closing it.
  if (channel->call_state == line_status::offhook) {
    channel->seize_pending = 0;
  } else if (setting_bool(sid::auto_redial) && !find_channel(line_status::auto_redial).valid()) {
    channel->set_call_state(line_status::auto_redial);
    goto_state(gui_state::auto_redial);
    return;
  }
  channel->close(0);
  goto_best_state(false);
}

void gui_object::if_unreach(const str& call_id, const str& reason, const str& detail) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "if_unreach(%s, %s, %s) invalid id\n", call_id.c_str(), reason.c_str(),
               detail.c_str());
    return;
  }
  // An incomplete number is not a failure: the channel goes back to off hook with its number in
  // the editor and the cursor behind the last character, so "123" puts the cursor at 3 and the
  // user can add digits.
  if (reason.equals(str("INCOMPLETE"))) {
    channel->set_call_state(line_status::offhook);
    edit_buffer = channel->remote;
    edit_cursor = edit_buffer.length();
  } else {
    send_action_url("disconnected", call_id, str(), 0);
    // Numbers starting with "*" or "#" are treated as feature codes. A failed "*72" gets
    // failure_kind 3, but 2 if the reason is FORBIDDEN, the same as an ordinary number.
    bool code = !channel->remote.empty() && (channel->remote[0] == '*' || channel->remote[0] == '#');
    channel->failure_kind = code && !reason.equals(str("FORBIDDEN")) ? 3 : 2;
    channel->close(5);
    channel->end_reason = reason;
    channel->end_text = reason;
    channel->failure_detail = detail;
  }
  end_call_completion_after_call();
  goto_best_state(false);
}
