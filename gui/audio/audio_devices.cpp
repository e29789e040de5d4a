// Which of the three audio devices (loudspeaker, headset, handset) carries
// a call or a tone, and the media requests that follow from that choice:
// default destination, speaker destination with its volume and
// microphone gain, and the speaker mixer source.

#include "core/log.h"
#include "device/media_interface.h"
#include "gui/audio/audio.h"
#include "gui/base/synth_modes.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"

namespace {

// Speaker destinations (the media interface's audio device numbers).
constexpr int kRouteNone = 0;
// Codes 1 and 2 are the dual variants that route_to_earpiece picks when its flag is set; they
// share volume and microphone settings with 3 and 4.
constexpr int kRouteHandsetDual = 1;
constexpr int kRouteHeadsetDual = 2;
constexpr int kRouteHandset = 3;
constexpr int kRouteHeadset = 4;
constexpr int kRouteSpeaker = 6;
constexpr int kRouteRinger = 7;
constexpr int kRouteRingerSpeaker = 8;

// set_speaker_mixer compares these values for equality, so a sum such as 3 would reach the media
// interface but change neither mixer_rtp nor tone_active.
constexpr int kMixerRtp = 1;
constexpr int kMixerSynth = 2;
constexpr int kMixerKnocking = 4;


}  // namespace

// A lifted handset wins over the headset setting, so it has to be tested first.
bool gui_audio::headset_preferred() {
  if (calls_state().handset_off_hook) return false;
  return setting(sid::headset_active).equals(str("on"));
}

// The signals to the wireless headset depend on the device in use so far, so both are sent before
// audio_device is overwritten. The default destination and the tone or speech path then follow the
// new device.
void gui_audio::set_audio_device(int device) {
  // The replacement comes first so that everything below, the hook signals included, sees the
  // handset instead of a disabled loudspeaker.
  if (device == kAudioSpeaker && setting_bool(sid::disable_speaker)) device = kAudioHandset;
  const audio_calls_state calls = calls_state();
  int ringing = calls.ringing_calls;
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "set_audio_device: early offhook: incoming rings %d\n", ringing);
  // A call that still rings must not take the headset off hook. Repeated calls are harmless, since
  // send_wireless_headset drops an Offhook that was already sent.
  if (device == kAudioHeadset && calls.has_calls && ringing == 0) send_wireless_headset(str("Offhook"));
  if (device != kAudioHeadset && device != audio_device) send_wireless_headset(str("Onhook"));
  audio_device = device;
  media_.SetDefaultDestination(device == kAudioHeadset   ? kRouteHeadset
                               : device == kAudioHandset ? kRouteHandset
                                                         : kRouteSpeaker);
  // Choosing one device ends dual audio; a caller that wants it has to set the flag after this
  // call.
  speaker_forced = 0;
  // With mcpa or a multicast screen active, the speech path is set again for the new device and no
  // call tone is considered.
  if (mcpa_active != 0 || multicast_screen()) set_synth_mode(synth_mode::speech_path, audio_device, false);
  else play_call_progress_tone(0);
}

// With the handset on hook and headset_active "on" this gives the headset; lifting the handset
// gives the handset whatever the setting says; otherwise it is the loudspeaker, which
// set_audio_device may still replace.
void gui_audio::select_default_audio_device() {
  int device = headset_preferred() ? kAudioHeadset : calls_state().handset_off_hook ? kAudioHandset : kAudioSpeaker;
  set_audio_device(device);
}

void gui_audio::set_intercom_audio_device(bool intercom) {
  if (!intercom) {
    select_default_audio_device();
    return;
  }
  // An unknown connect type returns below without touching the device, so the previous choice
  // stays in force.
  str type = setting(sid::intercom_connect_type);
  int device;
  if (type.equals(str("intercom_connect_type_handsfree"))) device = kAudioSpeaker;
  else if (type.equals(str("intercom_connect_type_handset"))) device = kAudioHandset;
  else if (type.equals(str("intercom_connect_type_headset"))) device = kAudioHeadset;
  else return;
  set_audio_device(device);
}

// Off hook, the key swaps loudspeaker and handset. On hook, it goes through toggle_headset unless
// the loudspeaker is already chosen: a headset in use is switched off, which lands on the
// loudspeaker.
void gui_audio::toggle_speaker() {
  if (setting_bool(sid::disable_speaker)) return;
  if (calls_state().handset_off_hook) {
    if (audio_device == kAudioSpeaker || speaker_forced != 0) set_audio_device(kAudioHandset);
    else set_audio_device(kAudioSpeaker);
  } else if (audio_device != kAudioSpeaker) {
    toggle_headset();
  }
  bool dual = speaker_forced != 0;
  // set_audio_device itself sets just the default destination, so the speaker destination with its
  // levels is set here from the device that resulted.
  if (audio_device == kAudioSpeaker) {
    set_speaker_dest(kRouteSpeaker);
  } else if (audio_device == kAudioHeadset) {
    // route_to_earpiece decides by the inactive flag and not by audio_device, so the flag is
    // cleared before the call.
    if (setting(sid::headset_active).equals(str("on"))) set_headset_inactive(false);
    route_to_earpiece(dual);
  } else if (audio_device == kAudioHandset) {
    route_to_earpiece(dual);
  }
}

// The headset counts as in use only if the setting is "on" and it is not marked inactive. With
// "on" but inactive, the key therefore activates it again. Without a store the setting stays as it
// is, but the flag and the device still change.
void gui_audio::toggle_headset() {
  bool in_use = setting(sid::headset_active).equals(str("on")) && !headset_inactive();
  if (in_use) {
    if (store() != nullptr) store()->set_value(sid::headset_active, str("off"), true);
    set_headset_inactive(true);
    set_audio_device(calls_state().handset_off_hook ? kAudioHandset : kAudioSpeaker);
  } else {
    if (store() != nullptr) store()->set_value(sid::headset_active, str("on"), true);
    set_headset_inactive(false);
    set_audio_device(kAudioHeadset);
  }
  // Nothing is playing here, so the route is set explicitly; as there is no call,
  // route_to_earpiece sends no Offhook.
  if (machine_.is_idle_state() && !audio_in_use()) {
    route_to_earpiece(false);
    events.raise(&audio_events::headset_toggled_when_idle);
  }
}

// Picks 1 or 3 for an inactive headset and 2 or 4 for an active one; dual with an active headset
// gives 2.
void gui_audio::route_to_earpiece(bool dual) {
  if (headset_inactive()) {
    set_speaker_dest(dual ? kRouteHandsetDual : kRouteHandset);
    return;
  }
  set_speaker_dest(dual ? kRouteHeadsetDual : kRouteHeadset);
  // While the ringer plays, the route may lead to the headset, but its hook must stay as it is
  // until the mode changes.
  if (current_synth_mode != synth_mode::ringer && calls_state().has_calls) send_wireless_headset(str("Offhook"));
}

void gui_audio::route_tone_audio(bool loudspeaker, bool dual) {
  if (loudspeaker) set_speaker_dest(kRouteSpeaker);
  else route_to_earpiece(dual);
}

// The loudspeaker flag overrides the ringer device setting; a value other than "speaker" or
// "headsetloud" falls back to the earpiece route.
void gui_audio::route_ringer_audio(bool loudspeaker, bool dual) {
  if (loudspeaker) {
    set_speaker_dest(kRouteRinger);
    return;
  }
  str device = setting(sid::ringer_headset_device);
  if (device.equals(str("speaker"))) set_speaker_dest(kRouteRinger);
  else if (device.equals(str("headsetloud"))) set_speaker_dest(kRouteRingerSpeaker);
  else route_to_earpiece(dual);
}

// A route number without a case below still reaches the media interface but leaves volume and
// microphone gain as they were.
void gui_audio::set_speaker_dest(int route) {
  if (route == kRouteNone) {
    mixer_rtp = false;
    tone_active = false;
  }
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Speaker Dest %d\n", route);
  media_.SetSpeakerDestination(route, 0);
  auto level = [this](sid::setting_name id) { return setting(id).to_int(0); };
  switch (route) {
    case kRouteNone:
      media_.SetMicSource(0);
      set_speaker_volume(0);
      set_mic_gain(0);
      break;
    case kRouteHandsetDual:
    case kRouteHandset:
      set_speaker_volume(level(sid::vol_handset));
      set_mic_gain(level(sid::vol_handset_mic));
      break;
    case kRouteHeadsetDual:
    case kRouteHeadset:
      set_speaker_volume(level(sid::vol_headset));
      set_mic_gain(level(sid::vol_headset_mic));
      break;
    case kRouteSpeaker:
      set_speaker_volume(level(sid::vol_speaker));
      set_mic_gain(level(sid::vol_speaker_mic));
      break;
    // The microphone gain is left alone here, whereas the next case uses the headset's volume and
    // sets the gain to 0.
    case kRouteRinger:
      set_speaker_volume(level(sid::vol_ringer));
      break;
    case kRouteRingerSpeaker:
      set_speaker_volume(level(sid::vol_headset));
      set_mic_gain(0);
      break;
    default:
      break;
  }
}

void gui_audio::set_speaker_volume(int level) {
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Speaker Volume %d (%s)\n", level, "");
  media_.SetSpeakerVolume(level, str());
}

// Muting is applied here, where set_speaker_dest passes its gains, so changing the device during a
// muted call does not open the microphone.
void gui_audio::set_mic_gain(int level) {
  if (calls_state().muted != 0) level = 0;
  media_.SetMicGain(level, setting_bool(sid::high_mic_gain) ? 1 : 0, str());
}

// Sources 1 and 2 exclude each other, while 4 adds a tone and keeps mixer_rtp: after 1 and then 4
// both flags are true, and a further 1 clears tone_active.
void gui_audio::set_speaker_mixer(int source) {
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Speaker Mixer %d\n", source);
  if (source == kMixerRtp) {
    mixer_rtp = true;
    tone_active = false;
  } else if (source == kMixerSynth) {
    mixer_rtp = false;
    tone_active = true;
  } else if (source == kMixerKnocking) {
    tone_active = true;
  }
  media_.SetSpeakerMixer(source);
}

bool gui_audio::multicast_screen() const { return machine_.state == gui_state::multicast; }

bool gui_audio::idle_or_non_call_screen() const {
  return machine_.state == gui_state::idle || machine_.is_non_call_state();
}

bool gui_audio::audio_in_use() { return calls_state().has_calls || mcpa_active != 0 || multicast_screen(); }

// True means the key was recognised, not that something changed: SPEAKER with the loudspeaker
// disabled also returns true. Without a call the result is false for each key.
bool gui_audio::handle_audio_key(const str& key) {
  if (!calls_state().has_calls) return false;
  if (key.equals(str("SPEAKER"))) {
    toggle_speaker();
  } else if (key.equals(str("HEADSET"))) {
    toggle_headset();
  } else if (key.equals(str("OFFHOOK"))) {
    set_audio_device(kAudioHandset);
  } else if (key.equals(str("HEADSET_OFFHOOK"))) {
    set_audio_device(kAudioHeadset);
  } else {
    return false;
  }
  return true;
}

// Asks anew each time, so code that needs one consistent state keeps the result, as
// set_audio_device does.
audio_calls_state gui_audio::calls_state() {
  return events.ask(&audio_events::calls_state, audio_calls_state());
}

audio_ringer_sources gui_audio::ringer_sources() {
  return events.ask(&audio_events::ringer_sources, audio_ringer_sources());
}
