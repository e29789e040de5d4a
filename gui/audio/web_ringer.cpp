// The ringer preview of the web pages and the local DTMF playback.

#include "contacts/mwi.h"
#include "device/media_interface.h"
#include "gui/audio/audio.h"
#include "gui/state/state_machine.h"

namespace {

constexpr int kWebRingerMs = 5000;
constexpr int kRingerSynthMode = 6;

}  // namespace

void gui_audio::send_dtmf_settings(bool on) {
  media_.PlayLocalDtmf(setting(sid::dtmf_volume).to_int(0), setting(sid::dtmf_micro_delay).to_int(0), on);
}

void gui_audio::update_local_dtmf() {
  bool on = tone_scheme_local_dtmf != 0;
  if (audio_device == kAudioSpeaker && !setting_bool(sid::dtmf_speaker_phone)) on = false;
  if (audio_device == kAudioHandset && !setting_bool(sid::dtmf_handset_phone)) on = false;
  send_dtmf_settings(on);
}

void gui_audio::play_web_ringer(int index, bool by_identity) {
  if (!machine_.is_idle_state()) return;
  auto play = [this]() {
    events.raise(&audio_events::ringer_preview_started);
    set_synth_mode(kRingerSynthMode, audio_device, false);
  };
  if (by_identity) {
    str ringer = setting(aid::user_ringer, index);
    str custom = setting(aid::user_custom, index);
    if (ringer == "Custom" && !custom.empty()) {
      events.raise(&audio_events::preview_melody_set, WebUri(custom));
      play();
      events.raise(&audio_events::preview_melody_set, WebUri());
    } else {
      for (int r = 0; r < ringer_count(); ++r) {
        if (ringer_name(r) != ringer) continue;
        ringer_script = ringer_melody(r);
        play();
        break;
      }
    }
  } else if (index >= 0 && index < ringer_count()) {
    ringer_script = ringer_melody(index);
    play();
  }
  TIMEOUT_START(ring_timer_, kWebRingerMs, web_ringer_timeout, 0, this, nullptr);
}

void gui_audio::web_ringer_timeout(void* audio, void*) {
  static_cast<gui_audio*>(audio)->events.raise(&audio_events::ringer_preview_ended);
}

bool gui_audio::has_new_messages() {
  int i = current_identity();
  return mwi_.HasMessage(i) || mwi_.HasAccount(i);
}
