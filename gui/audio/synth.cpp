// The tone synthesizer: every sound the phone plays by itself (dial,
// ringback, busy and congestion tones, ringers, call-waiting and reminder
// beeps, the message-waiting signal) is asked for as a mode; the mode
// picks the audio route, the speaker mixer source and the tone script
// that lid plays.

#include "core/log.h"
#include "core/uri.h"
#include "device/media_interface.h"
#include "gui/audio/audio.h"
#include "settings/settings.h"

namespace {

gui_audio* self(void* audio) { return static_cast<gui_audio*>(audio); }

enum synth_mode : int {
  synth_off = 0,
  synth_dial_tone = 1,
  synth_ringback_tone = 2,
  synth_call_audio = 3,
  synth_multicast_audio = 4,
  synth_ringer = 5,
  synth_ringer_replay = 6,
  synth_ringer_preview = 7,
  synth_busy_tone = 9,
  synth_congestion_tone = 10,
  synth_call_waiting_tone = 11,
  synth_call_waiting_long = 12,
  synth_call_end_tone = 13,
  synth_tone_with_call_audio = 14,
  synth_message_waiting = 15,
  synth_hold_reminder = 16,
  synth_call_completion_tone = 17,
  synth_auto_connect_tone = 18,
  synth_hold_stream = 20,
  synth_pickup_alert = 21,
};

constexpr int kMixerIdle = 0;
constexpr int kMixerRtp = 1;
constexpr int kMixerSynth = 2;
constexpr int kMixerSynthRtp = 3;
constexpr int kMixerMulticast = 6;

constexpr int kStutterMs = 2000;
constexpr int kMwiBeepMs = 2000;
constexpr int kMwiReminderMs = 600000;
constexpr int kAutoConnectDelayMs = 700;

// The stop script goes out at the end of every tone: held once.
const str kStopScript("PLAY 0 0 0\n");
const char kCallEndScript[] = "PLAY 225 40 400\nPLAY 125 0 0\nLOOP 2 3 0\nPLAY 600 0 0\nLOOP 4 2 2\n";
const char kCallCompletionScript[] = "PLAY 100 20 400\nPLAY 100 0 0\nLOOP 2 2 0\nPLAY 600 0 0\nLOOP 4 4 2\n";
const char kPickupAlertScript[] =
    "PLAY 10000 0 0\nPLAY 300 30 550\nPLAY 100 0 0\nLOOP 2 3 0\nLOOP 4 4 0\n";
const char kMwiBeepScript[] = "PLAY 200 20 528\nPLAY 100 0 0\nLOOP 2 3 0\n";
const char kDefaultAutoConnectTone[] = "528 500 100 1";

bool always_replayed(int mode) {
  return mode == synth_ringer || mode == synth_ringer_replay || mode == synth_call_waiting_tone ||
         mode == synth_call_waiting_long || mode == synth_hold_reminder;
}

bool uses_tone_route(int mode) {
  switch (mode) {
    case synth_dial_tone:
    case synth_ringback_tone:
    case synth_call_audio:
    case synth_multicast_audio:
    case synth_busy_tone:
    case synth_congestion_tone:
    case synth_call_waiting_tone:
    case synth_call_waiting_long:
    case synth_call_end_tone:
    case synth_tone_with_call_audio:
    case synth_hold_reminder:
    case synth_call_completion_tone:
    case synth_hold_stream:
    case synth_pickup_alert:
      return true;
    default:
      return false;
  }
}


// What a request asked for, handed to the steps that play it.
struct synth_request {
  int audio;
  bool loudspeaker;
  bool headset;
  bool dual;
};

// The three device flags a repeated request is compared on.
void device_flags(gui_audio& g, int (&flags)[3]) {
  flags[0] = g.headset_inactive_flag;
  flags[1] = g.calls_state().muted;
  flags[2] = g.speaker_forced;
}

// The same mode for the same devices as the last accepted request.
bool request_is_repeat(gui_audio& g, int mode, bool loudspeaker, bool headset) {
  int flags[3];
  device_flags(g, flags);
  return mode == g.current_synth_mode && g.synth_request_quiet == !loudspeaker && g.synth_request_headset == headset &&
         flags[0] == g.synth_device_flags[0] && flags[1] == g.synth_device_flags[1] &&
         flags[2] == g.synth_device_flags[2];
}

void remember_request(gui_audio& g, bool loudspeaker, bool headset) {
  g.synth_request_quiet = !loudspeaker;
  g.synth_request_headset = headset;
  device_flags(g, g.synth_device_flags);
}

// The modes that play one script or knocking tone with one mixer source:
// a row per mode, the script given directly or as a tone-scheme text.
struct fixed_tone {
  int mode;
  int mixer;           // -1: the mixer is left alone (knocking tones)
  const char* script;  // null: tone_scheme_texts[scheme]
  int scheme;
  bool knocking;
};

const fixed_tone kFixedTones[] = {
    {synth_ringback_tone, kMixerSynth, nullptr, 2, false},
    {synth_call_audio, kMixerRtp, "PLAY 0 0 0\n", 0, false},
    {synth_multicast_audio, kMixerMulticast, "PLAY 0 0 0\n", 0, false},
    {synth_busy_tone, kMixerSynth, nullptr, 3, false},
    {synth_congestion_tone, kMixerSynth, nullptr, 4, false},
    {synth_call_waiting_tone, -1, "440 100 100 2", 0, true},
    {synth_call_waiting_long, -1, "440 100 100 4", 0, true},
    {synth_call_end_tone, kMixerSynth, kCallEndScript, 0, false},
    {synth_hold_reminder, -1, "300 200 200 2", 0, true},
    {synth_call_completion_tone, kMixerSynth, kCallCompletionScript, 0, false},
    {synth_hold_stream, kMixerSynth, "FIFO\n", 0, false},
    {synth_pickup_alert, kMixerSynth, kPickupAlertScript, 0, false},
};

// Plays a mode of the table; false for the modes that choose their sound.
bool play_fixed_tone(gui_audio& g, int mode) {
  for (const fixed_tone& tone : kFixedTones) {
    if (tone.mode != mode) continue;
    if (tone.mixer >= 0) g.set_speaker_mixer(tone.mixer);
    str text = tone.script != nullptr ? str(tone.script) : g.tone_scheme_texts[tone.scheme];
    if (tone.knocking) g.play_knocking_tone(text);
    else g.play_synth(text);
    return true;
  }
  return false;
}

void play_dial_tone(gui_audio& g) {
  g.set_speaker_mixer(kMixerSynth);
  if (g.has_new_messages() && g.setting(sid::mwi_dialtone).equals(str("stutter"))) {
    g.play_synth(g.tone_scheme_texts[1]);
    TIMEOUT_START(g.stutter_timer, kStutterMs, gui_audio::stutter_timeout, 0, &g, nullptr);
  } else {
    g.play_synth(g.tone_scheme_texts[0]);
  }
}

// A local alert-info names a Bellcore melody or a ringer; a remote one is
// a melody to fetch.
void play_alert_info_ringer(gui_audio& g, const WebUri& alert) {
  str path = alert.GetFullPath();
  if (!alert.IsLocal()) {
    g.play_custom_melody(WebUri(), alert, 3000);
    return;
  }
  if (path.left(8).equals(str("Bellcore"))) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Playing Bellcore melody\n");
    g.play_bellcore_melody(path);
  } else if (!g.play_ringer_by_name(path)) {
    if (g.is_internal_ringer_text(path)) {
      g.play_ringer_by_name(g.internal_ringer_file(path));
    } else {
      log_printf(LOG_ERROR, LOG_MOD_GUI, "Bellcore melody not found, playing default ringer\n");
      g.play_ringer();
    }
  }
}

// The incoming call's ringer: its alert-info when playback allows it.
void play_incoming_ringer(gui_audio& g) {
  const str alert_info_uri = g.ringer_sources().alert_info_uri;
  if (alert_info_uri.empty()) {
    g.play_ringer();
    return;
  }
  WebUri alert(alert_info_uri);
  if (!alert.GetFullPath().empty() && g.setting_bool(sid::alert_info_playback)) play_alert_info_ringer(g, alert);
  else g.play_ringer();
}

void play_ringer_replay(gui_audio& g) {
  // The web page's preview names its melody for the time of the request.
  const WebUri preview_melody = g.ringer_sources().preview_melody;
  if (preview_melody.IsSet()) {
    g.play_custom_melody(preview_melody, WebUri(), 10000);
  } else if (g.custom_melody_uri.IsSet()) {
    g.play_custom_melody(g.custom_melody_uri, WebUri(), 10000);
  } else {
    if (g.ringer_script.equals(g.ringer_melody(0))) g.store_ringer_file(str());
    g.play_synth(g.ringer_script);
  }
}

void play_ringer_preview(gui_audio& g) {
  int n = g.current_identity() + 1;
  str identity_ringer = g.setting(aid::user_ringer, n);
  if (identity_ringer.equals(str("Custom"))) {
    str custom = g.setting(aid::user_custom, n);
    if (!custom.empty()) g.play_custom_melody(WebUri(custom), WebUri(), 10000);
  } else {
    g.play_ringer_by_name(identity_ringer);
  }
}

// The message-waiting signal as mwi_notification asks: a beep, a beep
// with a reminder every ten minutes, or silence.
void play_message_waiting(gui_audio& g, const synth_request& request) {
  str kind = g.setting(sid::mwi_notification);
  if (!kind.equals(str("silent"))) {
    if (request.audio != gui_audio::kAudioHandset) g.route_ringer_audio(request.loudspeaker, request.dual);
    g.set_speaker_mixer(kMixerSynth);
  }
  if (kind.equals(str("beep")) || kind.equals(str("reminder"))) {
    g.play_synth(str(kMwiBeepScript));
    TIMEOUT_START(g.mwi_beep_timer, kMwiBeepMs, gui_audio::mwi_beep_timeout, 0, &g, nullptr);
    if (kind.equals(str("reminder")))
      TIMEOUT_START(g.mwi_reminder_timer, kMwiReminderMs, gui_audio::mwi_reminder_timeout, 0, &g, nullptr);
  } else {
    g.set_speaker_dest(0);
    g.play_synth(kStopScript);
  }
}

void play_auto_connect_tone(gui_audio& g, int audio) {
  str text = g.knocking_tone_setting(sid::auto_connect_indication_tone);
  if (text.empty()) text = str(kDefaultAutoConnectTone);
  g.auto_connect_tone_text = text;
  if (audio == gui_audio::kAudioHeadset)
    TIMEOUT_START(g.auto_connect_tone_timer, kAutoConnectDelayMs, gui_audio::delayed_knocking_tone, 0, &g, nullptr);
  else
    g.play_knocking_tone(text);
}

// The modes whose sound depends on the call, the identity or the settings.
void play_chosen_tone(gui_audio& g, int mode, const synth_request& request) {
  bool ringer = mode == synth_ringer || mode == synth_ringer_replay || mode == synth_ringer_preview;
  if (ringer) {
    if (request.audio != gui_audio::kAudioHandset) g.route_ringer_audio(request.loudspeaker, request.dual);
    g.set_speaker_mixer(kMixerSynth);
  }
  switch (mode) {
    case synth_off:
      g.set_speaker_dest(0);
      g.set_speaker_mixer(kMixerIdle);
      g.play_synth(kStopScript);
      if (request.headset && !g.calls_state().has_calls) g.send_wireless_headset(str("Onhook"));
      break;
    case synth_dial_tone:
      play_dial_tone(g);
      break;
    case synth_ringer:
      play_incoming_ringer(g);
      break;
    case synth_ringer_replay:
      play_ringer_replay(g);
      break;
    case synth_ringer_preview:
      play_ringer_preview(g);
      break;
    case synth_tone_with_call_audio:
      g.set_speaker_mixer(kMixerSynthRtp);
      g.stutter_timer.stop();
      g.play_synth(kStopScript);
      break;
    case synth_message_waiting:
      play_message_waiting(g, request);
      break;
    case synth_auto_connect_tone:
      play_auto_connect_tone(g, request.audio);
      break;
    default:
      break;
  }
}

}  // namespace

str gui_audio::knocking_tone_setting(sid::setting_name id) {
  str value = setting(id);
  if (value.empty()) return value;
  bool usable = false;
  for (int i = 0; i < 4; ++i) usable = usable || value.field(i, ' ').to_int(0) > 0;
  if (usable) return value;
  str name = store() != nullptr ? store()->record(id).name : str();
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Invalid tone configurationi %s/%d\n", name.c_str(), static_cast<int>(id));
  return str();
}

void gui_audio::play_synth(const str& script) {
  if (log_get_level(LOG_MOD_GUI) >= LOG_DEBUG1)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "PlaySynth %s\n", script.field(0, '\n').c_str());
  if (script.equals(kStopScript)) {
    tone_active = false;
    tone_start_mode = 0;
  } else {
    tone_active = true;
    tone_start_mode = current_synth_mode;
  }
  media_.SpeakerSynth(script);
}

void gui_audio::play_knocking_tone(const str& text) {
  tone_active = true;
  media_.PlayOnSpeakerMixer(text);
}

void gui_audio::set_synth_mode(int mode, int audio, bool force) {
  if (mode == synth_off && mcpa_active != 0) return;
  bool loudspeaker = audio == kAudioSpeaker && !setting_bool(sid::disable_speaker);
  bool headset = audio == kAudioHeadset;
  set_headset_inactive(!(headset && setting(sid::headset_active) == "on"));
  if (mode == synth_call_audio && mcpa_active != 0) mode = synth_multicast_audio;
  if (!force && !always_replayed(current_synth_mode) && request_is_repeat(*this, mode, loudspeaker, headset)) return;
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "SetSynthMode %d -> %d, audio %d, force %d\n", current_synth_mode, mode, audio,
             force ? 1 : 0);
  current_synth_mode = mode;
  remember_request(*this, loudspeaker, headset);
  synth_request request{audio, loudspeaker, headset, speaker_forced != 0};
  if (uses_tone_route(mode)) route_tone_audio(loudspeaker, request.dual);
  if (play_fixed_tone(*this, mode)) return;
  play_chosen_tone(*this, mode, request);
}

void gui_audio::play_call_progress_tone(int which) {
  if (which == 1) {
    set_synth_mode(synth_call_waiting_tone, audio_device, false);
    return;
  }
  if (which == 2) {
    set_synth_mode(synth_call_waiting_long, audio_device, false);
    return;
  }
  if (which == 3) {
    set_synth_mode(synth_ringer, audio_device, false);
    return;
  }
  if (which != 0) return;
  audio_talking_call channel;
  events.raise(&audio_events::talking_call, channel);
  if (!channel.found) return;
  switch (channel.failure_kind) {
    case 1:
      set_synth_mode(synth_ringback_tone, audio_device, false);
      return;
    case 4:
      set_synth_mode(synth_busy_tone, audio_device, false);
      return;
    case 2:
      set_synth_mode(synth_congestion_tone, audio_device, false);
      return;
    case 3:
      set_synth_mode(synth_dial_tone, audio_device, false);
      return;
    default:
      break;
  }
  str stream = setting(aid::user_stream, channel.identity);
  if (channel.on_hold && !stream.empty()) {
    hold_stream = stream;
    set_synth_mode(synth_hold_stream, audio_device, false);
    return;
  }
  set_synth_mode(synth_call_audio, audio_device, false);
}

void gui_audio::stutter_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  if (g->current_synth_mode == synth_dial_tone) g->play_synth(g->tone_scheme_texts[0]);
}

void gui_audio::mwi_beep_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  if (g->idle_or_non_call_screen()) g->set_speaker_dest(0);
}

void gui_audio::mwi_reminder_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  if (g->idle_or_non_call_screen())
    g->set_synth_mode(synth_message_waiting, g->audio_device, true);
}

void gui_audio::delayed_knocking_tone(void* audio, void*) {
  gui_audio* g = self(audio);
  g->play_knocking_tone(g->auto_connect_tone_text);
}
