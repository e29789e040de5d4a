// Starting, answering and holding calls: the common steps through which
// number entry, the keys and the call screens dial a number, take a
// ringing call, let an auto-answer call connect by itself and keep at most
// one call talking.

#include "contacts/call_lists.h"
#include "core/sip_text.h"
#include "gui/audio/audio.h"
#include "gui/base/synth_modes.h"
#include "gui/calls/calls.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

// ---- dialling -----------------------------------------------------------------

bool gui_calls::transfer_pending() {
  // The second half covers a target being typed outside the transfer screen; the mark counts only
  // while its source channel exists.
  return machine_.state == gui_state::transfer || (marks.awaiting_transfer_target && marks.transfer_source.valid());
}

// An attempt still being set up blocks a new one. A non-empty number becomes a transfer target
// only if no channel is off hook and a transfer source is marked; otherwise it starts a call.
void gui_calls::dial(int kind, const str& number, const str& local_address, const str& tag, bool redial) {
  if (find_channel(line_status::calling, line_status::ringback).valid()) return;
  // A number typed for a pending transfer is where the partner goes.
  channel_iterator transfer_source = marks.transfer_source;
  if (!find_channel(line_status::offhook).valid() && !number.empty() && transfer_source.valid()) {
    // Set only around the transfer request, and cleared before pending_conference_done is raised,
    // so handlers of that event see 0.
    conference_pending = 1;
    // The partner by its own id text: an incoming call's id is negative.
    const int partner = transfer_source->id;
    // A partner that went is not taken back with the other held calls.
    if (events.ask(&calls_events::transfer_call, -1, transfer_source->id_text(), number, true, false) == 0)
      events.raise(&calls_events::transfer_partner_gone, static_cast<unsigned>(partner));
    conference_pending = 0;
    events.raise(&calls_events::pending_conference_done);
    machine_.goto_best_state(true);
    return;
  }
  // Any non-empty last argument makes start_call deal with the other calls first; its wording is
  // not looked at.
  channel_iterator channel = start_call(number, local_address, kind, tag, str("hold"));
  if (channel.valid()) channel->auto_redial_active = redial ? 1 : 0;
}

// Returns end() when nothing was started. A valid result means only that a channel exists: it may
// still be waiting for a line seizure, or its call may not have reached calling.
gui_calls::channel_iterator gui_calls::start_call(const str& target, const str& local_address, int kind,
                                                  const str& extra1, const str& extra2) {
  if (find_channel(line_status::calling, line_status::ringback).valid()) return channels.end();
  str display, uri, params;
  parse_contact(target, display, uri, params, false);
  // Falls back to the whole text when the parser finds no URI. Parameters split off by the parser
  // are joined on again: sip:100@host and transport=tcp become sip:100@host;transport=tcp.
  if (uri.empty()) uri = target;
  if (!params.empty()) uri = uri + ";" + params;
  bool hold_others = !extra2.empty();
  channel_iterator existing = find_channel(line_status::offhook);
  if (hold_others) {
    // Stops here if a call was just put on hold, before a channel is allocated or the audio device
    // changed.
    if (!no_other_call_to_hold(existing)) return channels.end();
    hold_other_channels(existing);
  }
  // A channel already off hook is reused, so the one the user dialled on carries the call;
  // otherwise a new id is taken.
  channel_iterator channel = existing;
  if (!channel.valid()) {
    channel = allocate_channel(++last_channel_id, false, -1, uri, local_address, -1);
    if (!channel.valid()) return channels.end();
  }
  channel->set_call_state(line_status::offhook);
  if (kind == gui_audio::kAudioSpeaker) audio_.toggle_speaker();
  else if (kind == gui_audio::kAudioHandset) audio_.set_audio_device(gui_audio::kAudioHandset);
  else audio_.set_intercom_audio_device(false);
  channel->from_fkey = events.ask(&calls_events::call_from_fkey, false);
  if (intercom_next_call) channel->intercom = 1;
  // The line is not granted yet, so the dial data is stored on the channel and seize_request marks
  // it as waiting. The call is not placed here, and the channel stays off hook.
  if (channel->seize_pending) {
    channel->remote = uri;
    channel->local_address = local_address;
    channel->call_attempt_extra = extra1;
    channel->seize_request = 1;
    return channel;
  }
  events.raise(&calls_events::call_to_place, channel, uri, local_address, extra1);
  // Checked again after the event, since its handlers decide whether the call went out; only a
  // channel that reached calling changes the screen.
  if (channel.valid() && channel->call_state == line_status::calling) machine_.goto_state(gui_state::calling);
  return channel;
}

// ---- answering ------------------------------------------------------------------

// Taking a call drops the phone's own attempts that are still being set
// up: the user has chosen this call instead.
void gui_calls::answer_call(channel_iterator channel) {
  if (!channel.valid()) return;
  // Cancelling outgoing calls can remove channels, so the id is kept and the iterator looked up
  // anew instead of being trusted across the call.
  int id = channel->id;
  cancel_outgoing_calls(2);
  channel = find_channel_by_id(id);
  if (!channel.valid()) return;
  auto_answer_timer.stop();
  // The identity that took this call becomes the stored outgoing identity.
  settings_.store_value(sid::outgoing_identity, str(channel->get_identity(), 0));
  services_.sip.answer_call(channel->id_text());
  channel->timer.stop();
  channel->set_call_state(line_status::connected);
  connected_call = channel;
  remote_party.clear();
}

// The other calls are held before this one is answered, so that two do not talk at once. The
// received entry is added while the channel is still in its state before the answer.
void gui_calls::connect_channel(channel_iterator channel) {
  if (!channel.valid()) return;
  hold_other_channels(channel);
  add_channel_entry(kCallListReceived, channel);
  answer_call(channel);
  machine_.goto_state(gui_state::connected);
}

void gui_calls::connect_channel_with_tone(channel_iterator channel) {
  if (!channel.valid()) return;
  audio_.set_intercom_audio_device(false);
  connect_channel(channel);
}

// True means only that there was a channel to connect; the result of the answer is not reported.
bool gui_calls::connect_channel_on_handset(channel_iterator channel) {
  if (!channel.valid()) return false;
  audio_.set_audio_device(gui_audio::kAudioHandset);
  connect_channel(channel);
  return true;
}

void gui_calls::connect_channel_with_audio(channel_iterator channel) {
  if (!channel.valid()) return;
  audio_.toggle_speaker();
  connect_channel(channel);
}

void gui_calls::connect_ringing_call_audio() {
  channel_iterator ringing = ringing_channel();
  if (ringing.valid()) {
    // With no call on hold, the intercom device is set. Otherwise the current device stays, unless
    // the handset is on hook, the speaker is not in use and the headset setting is on.
    if (!find_channel(line_status::holding).valid()) audio_.set_intercom_audio_device(false);
    else if (handset_off_hook == 0 && audio_.audio_device != gui_audio::kAudioSpeaker &&
             settings_.setting(sid::headset_active) == "on")
      audio_.set_audio_device(gui_audio::kAudioHeadset);
    connect_channel(ringing);
  }
  // The ringer source is cleared even when no call was ringing.
  ringer_source.uri = WebUri();
  ringer_source.text.clear();
  machine_.goto_best_state(false);
}

void gui_calls::auto_connect_channel(channel_iterator channel) {
  if (!channel.valid()) return;
  connect_channel_with_tone(channel);
  // Comes after connecting because holding another call sets the tone to silence, which would wipe
  // out an indication started earlier.
  if (settings_.setting_bool(sid::auto_connect_indication, -1)) set_tone(synth_mode::connect_indication);
}

// ---- hold and retrieve ----------------------------------------------------------

bool gui_calls::hold_channel(channel_iterator channel, int option) {
  if (!channel.valid()) return false;
  // Already held counts as success, and no second request goes to the SIP side.
  if (channel->call_state == line_status::holding) return true;
  // The state, holding_call and the tone change only once the SIP side has accepted; a refusal
  // leaves them as they were.
  if (!services_.sip.process_hold(channel->id_text(), settings_.setting(aid::user_moh, channel->identity), option))
    return false;
  channel->set_call_state(line_status::holding);
  holding_call = channel;
  set_tone(synth_mode::silence);
  return true;
}

// An invalid `keep` spares no channel. Calls held by the far end are held by the phone as well,
// which sets their remote_held. Each hold is tried before the running result is tested, so one
// failure does not stop the rest.
bool gui_calls::hold_other_channels(channel_iterator keep) {
  bool all = true;
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    if (keep.valid() && it == keep) continue;
    if (it->call_state == line_status::connected || it->call_state == line_status::on_hold)
      all = hold_channel(it, 0) && all;
  }
  return all;
}

// The result is false when this very call put another one on hold, and true when there was none to
// hold or no hold succeeded. Callers go on only with true.
bool gui_calls::no_other_call_to_hold(channel_iterator keep) {
  list<unsigned> kept;
  if (keep.valid()) kept.push_back(static_cast<unsigned>(keep->id));
  return hold_first_other_call(kept);
}

bool gui_calls::hold_first_other_call(const list<unsigned>& keep_ids) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    // Ids are compared as unsigned, so a negative id must be cast the same way when the list is
    // filled.
    if (channel_in_ids(*it, keep_ids)) continue;
    if (it->call_state != line_status::connected && it->call_state != line_status::on_hold) continue;
    // Stops at the first hold that succeeds; a refused one moves on to the next channel.
    if (hold_channel(it, 0)) return false;
  }
  return true;
}

bool gui_calls::retrieve_channel(channel_iterator channel, bool hold_others) {
  if (!channel.valid()) return false;
  if (hold_others && !no_other_call_to_hold(channel)) return false;
  // Asked before anything is dropped, so a refusal leaves the dialling channel and this call's
  // state untouched.
  if (!services_.sip.unhold_call(channel->id_text())) return false;
  channel_iterator dialling = find_channel(line_status::offhook, line_status::calling, line_status::ringback);
  // A channel waiting for an automatic redial is looked for only when no other attempt is found,
  // so at most one channel is deleted here.
  if (!dialling.valid()) dialling = find_channel(line_status::auto_redial);
  if (dialling.valid()) delete_channel(dialling, 3);
  if (hold_others) hold_other_channels(channel);
  // If the far end held the call too, retrieving only lifts the phone's hold: remote_held 1 leads
  // to on_hold, 0 to connected.
  channel->set_call_state(channel->remote_held != 0 ? line_status::on_hold : line_status::connected);
  // Cleared only if it names this channel; another held call keeps its place.
  if (holding_call == channel) holding_call = channel_iterator();
  connected_call = channel;
  if (channel->context_keys_active != 0) events.raise(&calls_events::context_keys_due, *channel);
  return true;
}
