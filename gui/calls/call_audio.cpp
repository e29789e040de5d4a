// The call audio controller: from the channels' call states and the screen
// state it chooses the tone the tone generator plays (ringer, call-waiting
// tone, ringback, dial tone, holding reminder or silence) and whether digit
// keys sound as DTMF tones. Runs every 500 ms and after every state change
// and key.

#include "gui/audio/audio.h"
#include "gui/base/synth_modes.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

bool gui_calls::calling_has_early_dialog() {
  // Ringback alone is not enough: the Calling screen must be up too, so a ringback channel behind
  // another screen does not switch key tones on.
  return machine_.state == gui_state::calling && find_channel(line_status::ringback).valid();
}

void gui_calls::set_tone(int mode) { audio_.set_synth_mode(mode, audio_.audio_device, false); }

void gui_calls::update_audio_state() {
  // A host that does not drive the audio leaves here, with the counters, key_tones_on and the
  // current tone untouched.
  if (!services_.host.drives_audio()) return;
  // lid sends the keypad's digits into the calls itself: not while locked.
  services_.sip.connections.hold_keypad_dtmf(settings_.setting_bool(sid::keyboard_lock, -1));
  // -1 means that no document decides; 1 turns key tones on and another value turns them off. PIN
  // entry goes before both and keeps the digits silent.
  const int document_mode = events.ask(&calls_events::document_key_tone_mode, -1);
  if (pin_entry_active) key_tones_on = false;
  else if (document_mode != -1) key_tones_on = document_mode == 1;
  else key_tones_on = find_channel(line_status::connected).valid() || calling_has_early_dialog() ||
                      audio_.tone_scheme_local_dtmf != 0;

  channel_iterator ringing = find_channel(line_status::ringing);
  const bool transferring = transfer_pending();
  // The transfer partner ringing alone is no call to ring for.
  if (ringing.valid() && transferring && count_channels(line_status::ringing, false) == 1 &&
      marks.is_transfer_source(ringing->id))
    ringing = channel_iterator();
  // Also reached when the transfer partner was the only one ringing. Clearing the counter lets the
  // next waiting call knock on its first run, and clearing the mute lets the next call ring.
  if (!ringing.valid()) {
    call_waiting_runs = 0;
    audio_.ringer_muted = 0;
    if (audio_.current_synth_mode == synth_mode::ringer) set_tone(synth_mode::silence);
  }
  channel_iterator held = find_channel(line_status::holding);
  channel_iterator offhook = find_channel(line_status::offhook);
  channel_iterator outgoing = find_channel(line_status::calling, line_status::ringback);
  channel_iterator talking = find_channel(line_status::connected, line_status::on_hold);
  // False while a closed, offered or auto-redial channel remains; the last branch below then
  // leaves the current tone alone.
  bool settled = !find_channel(line_status::closed, line_status::offered, line_status::auto_redial).valid();

  if (held.valid() && settings_.setting_bool(sid::holding_reminder, -1)) {
    // The counter goes 1 to 59, then 0, so the reminder sounds on the first run and every 60th
    // after it: about 30 seconds at 500 ms a run, less when keys or state changes add runs.
    if (++holding_reminder_runs >= 60) holding_reminder_runs = 0;
    if (holding_reminder_runs == 1) set_tone(synth_mode::holding_reminder);
  }
  // While the call is only being set up there is silence. In ringback, local_tone decides between
  // a tone made here and the speech path.
  if (outgoing.valid()) {
    if (outgoing->call_state == line_status::ringback)
      set_tone(outgoing->local_tone != 0 ? synth_mode::ringback : synth_mode::speech_path);
    else set_tone(synth_mode::silence);
  }

  if (ringing.valid()) {
    // The list is loaded at the first ringing call that finds it empty, then reused.
    if (knocking_call_states.empty()) load_knocking_call_states();
    bool knocking = false;
    for (int s : knocking_call_states)
      if (find_channel(static_cast<call_state_e>(s)).valid()) knocking = true;
    // These keep the ringer quiet even when no channel is in a knocking state.
    bool occupied = speech_path_open || outgoing.valid() || transferring ||
                    (settings_.setting(sid::tone_scheme) == "AUS" && handset_off_hook != 0);
    str waiting = settings_.setting(sid::call_waiting);
    // The value "ringer" enables the knock by itself, whatever setting_bool makes of it.
    if (knocking && (settings_.setting_bool(sid::call_waiting, -1) || waiting == "ringer")) {
      // Counts 1 to 9, then 0, so the tone plays on one run in ten, about every 5 seconds.
      if (++call_waiting_runs >= 10) call_waiting_runs = 0;
      if (call_waiting_runs == 1)
        audio_.play_call_progress_tone(ringing->ringer_from_url != 0 && !alert_info_uri.empty() &&
                                        settings_.setting_bool(sid::alert_info_playback, -1)
                                    ? 2
                                    : 1);
      // Leaves before the closing progress tone 0 and the waiting key tone below.
      return;
    }
    if (!knocking && !occupied) {
      bool ring = audio_.ringer_muted == 0;
      if (machine_.state == gui_state::holding) {
        ring = ring && !settings_.setting_bool(sid::suppress_ringing_during_hold, -1);
        if (!ring) set_tone(settings_.setting_bool(sid::cw_dialtone, -1) ? synth_mode::dial_tone : synth_mode::silence);
      } else if (!ring) {
        set_tone(synth_mode::silence);
      }
      // Started only when the ringer is not already playing, or each run would start it afresh.
      if (ring && audio_.current_synth_mode != synth_mode::ringer) audio_.play_call_progress_tone(3);
      return;
    }
  } else if (!outgoing.valid() && !talking.valid()) {
    bool dial_keys = audio_.tone_scheme_local_dtmf != 0 && (settings_.setting_bool(sid::dtmf_speaker_phone, -1) ||
                                                            audio_.audio_device != gui_audio::kAudioSpeaker);
    if (machine_.state == gui_state::holding) {
      if (settings_.setting_bool(sid::cw_dialtone, -1)) set_tone(synth_mode::dial_tone);
      else if (!held.valid() && !settings_.setting_bool(sid::holding_reminder, -1)) set_tone(synth_mode::silence);
    } else if (offhook.valid()) {
      if (identities_.identities[identities_.current_identity()].registration_state == reg_state::failed) {
        set_tone(synth_mode::congestion);
      } else if (machine_.state != gui_state::ringtone) {
        const str typed = events.ask(&calls_events::dial_text, str());
        // Nothing typed gives the dial tone, and so does a number equal to one of the
        // blank-separated words of the setting: with "0 9", typing 0 brings it back and typing 01
        // ends it.
        bool dial_tone = typed.empty();
        for (const str& word :
             settings_.setting(aid::secondary_dialtone_when, current_identity_number()).tokenize(str(" "), str(), true))
          if (word == typed) dial_tone = true;
        // During a transfer an empty entry keeps the current tone instead of starting the dial
        // tone.
        if (!dial_tone) set_tone(dial_keys ? synth_mode::dialling : synth_mode::silence);
        else if (!transferring) set_tone(synth_mode::dial_tone);
      }
    } else if (machine_.state == gui_state::call_completion) {
      set_tone(synth_mode::silence);
    } else if (machine_.state == gui_state::edit_number || machine_.state == gui_state::transfer) {
      set_tone(dial_keys ? synth_mode::dialling : synth_mode::silence);
    } else if (machine_.state != gui_state::change_volume && machine_.state != gui_state::ringtone && machine_.state != gui_state::multicast) {
      if (settled && !events.ask(&calls_events::monitor_screen_due, false)) set_tone(synth_mode::silence);
    }
  }
  // The two returns in the ringing branch skip this; a ringing call that may neither knock nor
  // ring still gets here.
  audio_.play_call_progress_tone(0);
  // A key pressed while the tone generator was silent sounds now.
  events.raise(&calls_events::waiting_key_tone_due);
}
