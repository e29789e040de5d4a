// The call audio controller: from the channels' call states and the screen
// state it chooses the tone the tone generator plays (ringer, call-waiting
// tone, ringback, dial tone, holding reminder or silence) and whether digit
// keys sound as DTMF tones. Runs every 500 ms and after every state change
// and key.

#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "settings/settings.h"

namespace {

// These are mode numbers of the tone synthesizer and must match its enum.
constexpr int kSilence = 0;
constexpr int kDialTone = 1;
constexpr int kRingbackTone = 2;
constexpr int kSpeechPath = 3;
constexpr int kRinger = 5;
constexpr int kCongestion = 10;
constexpr int kDialling = 14;
constexpr int kHoldingReminder = 16;

}  // namespace

// Lets digit keys sound before the call is answered, once the far end is ringing.
bool gui_object::calling_has_early_dialog() {
  return state == gui_state::calling && find_channel(line_status::ringback).valid();
}

// Clears the list first, so it can be run again. The controller calls it only while the list is
// empty; a filled list is otherwise kept.
void gui_object::load_knocking_call_states() {
  knocking_call_states.clear();
  for (const str& word : setting(sid::call_states_when_knocking).tokenize(str(" "), str(), true))
    knocking_call_states.push_back(line_status::call_state_from_name(word));
}

// Later requests in a pass override earlier ones, so the order of the blocks is their priority.
// The ringing branches return early to keep the final call audio request from replacing their
// tone.
void gui_object::update_audio_state() {
  if (!links_.host.drives_audio()) return;
  if (pin_entry_active) key_tones_on = false;
  else key_tones_on = find_channel(line_status::connected).valid() || calling_has_early_dialog() ||
                      tone_scheme_local_dtmf != 0;

  channel_iterator ringing = find_channel(line_status::ringing);
  const bool transferring = transfer_pending();
  // The transfer partner ringing alone is no call to ring for.
  if (ringing.valid() && transferring && count_channels(line_status::ringing, false) == 1 &&
      transfer_source.valid() && transfer_source->id == ringing->id)
    ringing = channel_iterator();
  if (!ringing.valid()) {
    // With the counter back at 0, the next waiting call beeps on its first pass.
    call_waiting_runs = 0;
    ringer_muted = 0;
    // Only a running ringer is stopped here; any other tone belongs to a different state.
    if (current_synth_mode == kRinger) set_synth_mode(kSilence, audio_device, false);
  }
  channel_iterator held = find_channel(line_status::holding);
  channel_iterator offhook = find_channel(line_status::offhook);
  channel_iterator outgoing = find_channel(line_status::calling, line_status::ringback);
  channel_iterator talking = find_channel(line_status::connected, line_status::on_hold);
  // Channels in these states may have a tone of their own, such as the busy tone of the
  // Auto_redial screen, which the silence at the end of the chain would cut off.
  bool settled = !find_channel(line_status::closed, line_status::offered, line_status::auto_redial).valid();

  if (held.valid() && setting_bool(sid::holding_reminder)) {
    // The reminder sounds when the counter reaches 1, then once in 60 passes: about 30 seconds at
    // 500 ms each, sooner when keys or state changes add passes.
    if (++holding_reminder_runs >= 60) holding_reminder_runs = 0;
    if (holding_reminder_runs == 1) set_synth_mode(kHoldingReminder, audio_device, false);
  }
  if (outgoing.valid()) {
    if (outgoing->call_state == line_status::ringback)
      set_synth_mode(outgoing->local_tone != 0 ? kRingbackTone : kSpeechPath, audio_device, false);
    else set_synth_mode(kSilence, audio_device, false);
  }

  if (ringing.valid()) {
    if (knocking_call_states.empty()) load_knocking_call_states();
    bool knocking = false;
    for (int s : knocking_call_states)
      if (find_channel(static_cast<call_state_e>(s)).valid()) knocking = true;
    // Conditions that keep the full ringer off even when no listed call state matches. Under the
    // "AUS" scheme a lifted handset is enough.
    bool occupied = speech_path_open || outgoing.valid() || transferring ||
                    (setting(sid::tone_scheme) == "AUS" && handset_off_hook != 0);
    str waiting = setting(sid::call_waiting);
    if (knocking && (setting_bool(sid::call_waiting) || waiting == "ringer")) {
      // One beep in ten passes, about every five seconds.
      if (++call_waiting_runs >= 10) call_waiting_runs = 0;
      if (call_waiting_runs == 1)
        play_call_progress_tone(ringing->ringer_from_url != 0 && !alert_info_uri.empty() &&
                                        setting_bool(sid::alert_info_playback)
                                    ? 2
                                    : 1);
      return;
    }
    // With a listed state but call waiting off, neither branch applies, and the pass goes on to
    // the call audio below.
    if (!knocking && !occupied) {
      bool ring = ringer_muted == 0;
      if (state == gui_state::holding) {
        ring = ring && !setting_bool(sid::suppress_ringing_during_hold);
        if (!ring) set_synth_mode(setting_bool(sid::cw_dialtone) ? kDialTone : kSilence, audio_device, false);
      } else if (!ring) {
        set_synth_mode(kSilence, audio_device, false);
      }
      // The synthesizer restarts the ringer on each request, so asking again while it rings would
      // start the melody over every 500 ms.
      if (ring && current_synth_mode != kRinger) play_call_progress_tone(3);
      return;
    }
  } else if (!outgoing.valid() && !talking.valid()) {
    // On the loudspeaker, device 0, key tones need their own setting as well as the scheme's local
    // DTMF.
    bool dial_keys = tone_scheme_local_dtmf != 0 && (setting_bool(sid::dtmf_speaker_phone) || audio_device != 0);
    if (state == gui_state::holding) {
      if (setting_bool(sid::cw_dialtone)) set_synth_mode(kDialTone, audio_device, false);
      else if (!held.valid() && !setting_bool(sid::holding_reminder)) set_synth_mode(kSilence, audio_device, false);
    } else if (offhook.valid()) {
      if (identities[current_identity()].registration_state == 1) {
        set_synth_mode(kCongestion, audio_device, false);
      } else if (state != gui_state::ringtone) {
        // The dial tone sounds before the first digit and again when the dialled text equals a
        // listed word. With "0" listed, it returns after 0 and stops at 01.
        bool dial_tone = dial_text.empty();
        for (const str& word :
             setting(aid::secondary_dialtone_when, current_identity_number()).tokenize(str(" "), str(), true))
          if (word == dial_text) dial_tone = true;
        if (!dial_tone) set_synth_mode(dial_keys ? kDialling : kSilence, audio_device, false);
        else if (!transferring) set_synth_mode(kDialTone, audio_device, false);
      }
    } else if (state == gui_state::call_completion) {
      set_synth_mode(kSilence, audio_device, false);
    } else if (state == gui_state::edit_number || state == gui_state::transfer) {
      set_synth_mode(dial_keys ? kDialling : kSilence, audio_device, false);
    } else if (state != gui_state::change_volume && state != gui_state::ringtone && state != gui_state::multicast) {
      // The excluded screens keep whatever sound is running.
      if (settled && !should_goto_monitor_state()) set_synth_mode(kSilence, audio_device, false);
    }
  }
  play_call_progress_tone(0);
  // A key pressed while the tone generator was silent sounds now.
  if (!pending_dtmf_key.empty()) {
    // This comes after the mode has been chosen, so the tone meets the new mixer source. Only the
    // first character is sounded, and a pass that returned early for a ringing call leaves the key
    // waiting.
    if (media_interface != nullptr) media_interface->DtmfKey(true, pending_dtmf_key[0]);
    pending_dtmf_key.clear();
  }
}
