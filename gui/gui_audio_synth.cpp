// The tone synthesizer: every sound the phone plays by itself (dial,
// ringback, busy and congestion tones, ringers, call-waiting and reminder
// beeps, the message-waiting signal) is asked for as a mode; the mode
// picks the audio route, the speaker mixer source and the tone script
// that lid plays.

#include "core/log.h"
#include "core/uri.h"
#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "settings/settings.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

// These numbers are shared by value: the call audio controller and the Auto_redial screen keep
// their own constants, such as 5 for the ringer, 9 for busy and 14 for dialling. A renumbered mode
// has to change there too.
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

// The times are in milliseconds, so the message-waiting reminder comes back after 600000 ms, which
// is ten minutes.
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

// Modes that a repeated request must start again. The call audio controller asks for the
// call-waiting tone periodically while the mode stays the same; without this exemption only the
// first beep would be heard.
bool always_replayed(int mode) {
  return mode == synth_ringer || mode == synth_ringer_replay || mode == synth_call_waiting_tone ||
         mode == synth_call_waiting_long || mode == synth_hold_reminder;
}

// Modes whose sound follows the call's audio device. The ringers and the message-waiting signal
// take the ringer route instead, while silence and the auto-connect tone get no route from here.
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

}  // namespace

// Accepts the text when at least one of its first four space-separated fields is a number above
// zero: "528 500 100 1" passes on its first field, "0 0 0 0" is logged and comes back empty. An
// unset value comes back empty without a log line, so callers need just one test before taking
// their default.
str gui_object::knocking_tone_setting(sid::setting_name id) {
  str value = setting(id);
  if (value.empty()) return value;
  bool usable = false;
  for (int i = 0; i < 4; ++i) usable = usable || value.field(i, ' ').to_int(0) > 0;
  if (usable) return value;
  str name = store() != nullptr ? store()->record(id).name : str();
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Invalid tone configurationi %s/%d\n", name.c_str(), static_cast<int>(id));
  return str();
}

void gui_object::play_synth(const str& script) {
  if (log_get_level(LOG_MOD_GUI) >= LOG_DEBUG1)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "PlaySynth %s\n", script.field(0, '\n').c_str());
  // Silence is recognised by its exact text. Another script that happens to be silent would still
  // mark a tone as active.
  if (script.equals(kStopScript)) {
    tone_active = false;
    tone_start_mode = 0;
  } else {
    tone_active = true;
    // Reads the mode that set_synth_mode has already stored, which is why the mode must be
    // assigned before the script is played.
    tone_start_mode = current_synth_mode;
  }
  if (media_interface != nullptr) media_interface->SpeakerSynth(script);
}

// Plays a short beep text rather than a script. It leaves tone_start_mode and the mixer source
// alone, so the source chosen for a conversation stays selected under the beep.
void gui_object::play_knocking_tone(const str& text) {
  tone_active = true;
  if (media_interface != nullptr) media_interface->PlayOnSpeakerMixer(text);
}

// Works in three steps: settle the effective mode, drop the request if nothing has changed, then
// set route, mixer source and script. The force argument skips only the check for a change.
void gui_object::set_synth_mode(int mode, int audio, bool force) {
  // While mcpa_active is set, a request for silence is dropped before any state is touched, so
  // whatever is playing goes on.
  if (mode == synth_off && mcpa_active != 0) return;
  bool loudspeaker = audio == kAudioSpeaker && !setting_bool(sid::disable_speaker);
  bool headset = audio == kAudioHeadset;
  set_headset_inactive(!(headset && setting(sid::headset_active) == "on"));
  // The mode is swapped before the comparison below. A repeated request for mode 3 is then
  // compared as 4 with the stored 4 and is dropped; swapped later, it would look new every time.
  if (mode == synth_call_audio && mcpa_active != 0) mode = synth_multicast_audio;
  // Device state that can change while the mode stays the same. Comparing it lets a mute or
  // forced-speaker change set up the audio again.
  int flags[3] = {headset_inactive_flag, muted, speaker_forced};
  bool unchanged = mode == current_synth_mode && synth_request_quiet == !loudspeaker &&
                   synth_request_headset == headset && flags[0] == synth_device_flags[0] &&
                   flags[1] == synth_device_flags[1] && flags[2] == synth_device_flags[2];
  // Callers repeat their request every 500 ms, so without this return a steady tone would start
  // afresh twice a second.
  if (!force && !always_replayed(current_synth_mode) && unchanged) return;
  log_printf(LOG_DEBUG1, LOG_MOD_GUI, "SetSynthMode %d -> %d, audio %d, force %d\n", current_synth_mode, mode, audio,
             force ? 1 : 0);
  current_synth_mode = mode;
  synth_request_quiet = !loudspeaker;
  synth_request_headset = headset;
  for (int i = 0; i < 3; ++i) synth_device_flags[i] = flags[i];
  bool dual = speaker_forced != 0;

  if (uses_tone_route(mode)) route_tone_audio(loudspeaker, dual);
  auto ringer_route = [&]() {
    // For the handset the ringer route is not applied, and the current one stays.
    if (audio != kAudioHandset) route_ringer_audio(loudspeaker, dual);
  };

  switch (mode) {
    case synth_off:
      set_speaker_dest(0);
      set_speaker_mixer(kMixerIdle);
      play_synth(kStopScript);
      // The headset is told it is on hook only once no channel is left; silence during a call must
      // not report that.
      if (headset && channels.empty()) send_wireless_headset(str("Onhook"));
      break;
    case synth_dial_tone:
      set_speaker_mixer(kMixerSynth);
      if (has_new_messages() && setting(sid::mwi_dialtone).equals(str("stutter"))) {
        // The scheme's texts are ordered: 0 dial tone, 1 stutter dial tone, 2 ringback, 3 busy, 4
        // congestion. The stutter plays for two seconds, then stutter_timeout puts on the steady
        // tone.
        play_synth(tone_scheme_texts[1]);
        TIMEOUT_START(stutter_timer, kStutterMs, stutter_timeout, 0, this, nullptr);
      } else {
        play_synth(tone_scheme_texts[0]);
      }
      break;
    case synth_ringback_tone:
      set_speaker_mixer(kMixerSynth);
      play_synth(tone_scheme_texts[2]);
      break;
    case synth_call_audio:
      set_speaker_mixer(kMixerRtp);
      play_synth(kStopScript);
      break;
    case synth_multicast_audio:
      set_speaker_mixer(kMixerMulticast);
      play_synth(kStopScript);
      break;
    // The caller's alert address decides the melody if playback is enabled. A local path is tried
    // as a Bellcore pattern, then as a ringer name, then as an internal ringer text, and ends at
    // the default ringer; any other address is played as a custom melody. Without a usable address
    // the phone's own ringer plays.
    case synth_ringer: {
      ringer_route();
      set_speaker_mixer(kMixerSynth);
      if (alert_info_uri.empty()) {
        play_ringer();
        break;
      }
      WebUri alert(alert_info_uri);
      if (!alert.GetFullPath().empty() && setting_bool(sid::alert_info_playback)) {
        str path = alert.GetFullPath();
        if (alert.IsLocal()) {
          if (path.left(8).equals(str("Bellcore"))) {
            log_printf(LOG_NOTICE, LOG_MOD_GUI, "Playing Bellcore melody\n");
            play_bellcore_melody(path);
          } else if (!play_ringer_by_name(path)) {
            if (is_internal_ringer_text(path)) {
              play_ringer_by_name(internal_ringer_file(path));
            } else {
              log_printf(LOG_ERROR, LOG_MOD_GUI, "Bellcore melody not found, playing default ringer\n");
              play_ringer();
            }
          }
        } else {
          play_custom_melody(WebUri(), alert, 3000);
        }
      } else {
        play_ringer();
      }
      break;
    }
    case synth_ringer_replay:
      ringer_route();
      set_speaker_mixer(kMixerSynth);
      // The web page's preview names its melody for the time of the request.
      if (ringer_source.custom_melody.IsSet()) {
        play_custom_melody(ringer_source.custom_melody, WebUri(), 10000);
      } else if (custom_melody_uri.IsSet()) {
        play_custom_melody(custom_melody_uri, WebUri(), 10000);
      } else {
        if (ringer_script.equals(ringer_melody(0))) store_ringer_file(str());
        play_synth(ringer_script);
      }
      break;
    case synth_ringer_preview: {
      ringer_route();
      set_speaker_mixer(kMixerSynth);
      // Per-identity settings count from 1 while current_identity() counts from 0, so identity 0
      // reads entry 1.
      str identity_ringer = setting(aid::user_ringer, current_identity() + 1);
      if (identity_ringer.equals(str("Custom"))) {
        str custom = setting(aid::user_custom, current_identity() + 1);
        if (!custom.empty()) play_custom_melody(WebUri(custom), WebUri(), 10000);
      } else {
        play_ringer_by_name(identity_ringer);
      }
      break;
    }
    case synth_busy_tone:
      set_speaker_mixer(kMixerSynth);
      play_synth(tone_scheme_texts[3]);
      break;
    case synth_congestion_tone:
      set_speaker_mixer(kMixerSynth);
      play_synth(tone_scheme_texts[4]);
      break;
    case synth_call_waiting_tone:
      // No mixer source is set for this beep, so one chosen earlier for the call remains.
      play_knocking_tone(str("440 100 100 2"));
      break;
    case synth_call_waiting_long:
      play_knocking_tone(str("440 100 100 4"));
      break;
    case synth_call_end_tone:
      set_speaker_mixer(kMixerSynth);
      play_synth(str(kCallEndScript));
      break;
    case synth_tone_with_call_audio:
      // Takes generator and call audio together, so the source need not change when a key tone
      // sounds during dialling.
      set_speaker_mixer(kMixerSynthRtp);
      stutter_timer.stop();
      play_synth(kStopScript);
      break;
    // Both "beep" and "reminder" sound once and let mwi_beep_timeout close the speaker after two
    // seconds; "reminder" also starts the ten-minute timer. Any other kind, "silent" included,
    // closes the speaker at once.
    case synth_message_waiting: {
      str kind = setting(sid::mwi_notification);
      if (!kind.equals(str("silent"))) {
        ringer_route();
        set_speaker_mixer(kMixerSynth);
      }
      if (kind.equals(str("beep")) || kind.equals(str("reminder"))) {
        play_synth(str(kMwiBeepScript));
        TIMEOUT_START(mwi_beep_timer, kMwiBeepMs, mwi_beep_timeout, 0, this, nullptr);
        if (kind.equals(str("reminder")))
          TIMEOUT_START(mwi_reminder_timer, kMwiReminderMs, mwi_reminder_timeout, 0, this, nullptr);
      } else {
        set_speaker_dest(0);
        play_synth(kStopScript);
      }
      break;
    }
    case synth_hold_reminder:
      play_knocking_tone(str("300 200 200 2"));
      break;
    case synth_call_completion_tone:
      set_speaker_mixer(kMixerSynth);
      play_synth(str(kCallCompletionScript));
      break;
    case synth_auto_connect_tone: {
      str text = knocking_tone_setting(sid::auto_connect_indication_tone);
      if (text.empty()) text = str(kDefaultAutoConnectTone);
      // Kept in the object because the delayed callback has no other way to get the text. On the
      // headset the tone waits 700 ms; on other devices it plays immediately.
      auto_connect_tone_text = text;
      if (audio == kAudioHeadset)
        TIMEOUT_START(auto_connect_tone_timer, kAutoConnectDelayMs, delayed_knocking_tone, 0, this, nullptr);
      else
        play_knocking_tone(text);
      break;
    }
    case synth_hold_stream:
      set_speaker_mixer(kMixerSynth);
      play_synth(str("FIFO\n"));
      break;
    case synth_pickup_alert:
      set_speaker_mixer(kMixerSynth);
      play_synth(str(kPickupAlertScript));
      break;
    // A number without a case, such as 8 or 19, still becomes the current mode but changes neither
    // mixer nor script.
    default:
      break;
  }
}

// Values 1 to 3 ask for a fixed tone. 0 derives the sound from the connected or held channel, and
// does nothing without one; other values are ignored.
void gui_object::play_call_progress_tone(int which) {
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
  channel_iterator channel = find_channel(line_status::connected, line_status::on_hold);
  if (!channel.valid()) return;
  // A failure kind replaces the call audio with a locally generated tone. Other kinds fall through
  // to the hold stream or the call audio.
  switch (channel->failure_kind) {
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
  str stream = setting(aid::user_stream, channel->identity);
  // Held without a configured stream, the channel gets the ordinary call audio.
  if (channel->call_state == line_status::on_hold && !stream.empty()) {
    hold_stream = stream;
    set_synth_mode(synth_hold_stream, audio_device, false);
    return;
  }
  set_synth_mode(synth_call_audio, audio_device, false);
}

void gui_object::stutter_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  // Another mode may have taken over within the two seconds, and its sound must not be
  // overwritten. The mode itself does not change, so the script is played directly.
  if (g->current_synth_mode == synth_dial_tone) g->play_synth(g->tone_scheme_texts[0]);
}

void gui_object::mwi_beep_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  // A call may have begun during the beep; closing the speaker then would cut it off, hence the
  // test of the screen state.
  if (g->state == gui_state::idle || g->is_non_call_state()) g->set_speaker_dest(0);
}

void gui_object::mwi_reminder_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  if (g->state == gui_state::idle || g->is_non_call_state())
    g->set_synth_mode(synth_message_waiting, g->audio_device, true);
}

void gui_object::delayed_knocking_tone(void* gui, void*) {
  gui_object* g = self(gui);
  g->play_knocking_tone(g->auto_connect_tone_text);
}
