// Keys and the audio: the local key tone of a dial key, the digits sent
// to the far end as SIP INFO when a key is released during a call (with
// the time it was held, in whole DTMF frames), and the volume keys, which
// open the volume screen for the device in use.

#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// Turns key presses and releases into local tones and SIP INFO digits, and chooses which volume a
// volume key changes. key_tone_and_dtmf needs both halves of a keystroke: the press starts or
// notes the tone and stores the time, the release ends the tone, measures the hold and sends the
// digits.
constexpr int kDtmfFrameMs = 160;

}  // namespace

void gui_object::send_key_dtmf_info(const str& call_id, const str& digit, const str& duration_ms) {
  links_.sip.send_info_dtmf(call_id, digit, duration_ms);
}

void gui_object::key_tone_and_dtmf(const str& key, bool pressed) {
  bool locked = setting_bool(sid::keyboard_lock);
  // Only the press is dropped: a release under the lock must still end a tone begun before it.
  if (pressed && locked) return;
  bool dial_char = is_dial_char(key);
  if (dial_char && state != gui_state::menu && state != gui_state::wizard && state != gui_state::edit) {
    if (!pressed) {
      // A tone still noted as pending is just forgotten; otherwise the media interface is told to
      // stop it.
      if (!pending_dtmf_key.empty()) pending_dtmf_key.clear();
      else if (media_interface != nullptr) media_interface->DtmfKey(false, key[0]);
    } else if (key_tones_on) {
      if (current_synth_mode == 0) pending_dtmf_key = key;
      else if (media_interface != nullptr) media_interface->DtmfKey(true, key[0]);
    }
  }
  if (locked || (state != gui_state::calling && state != gui_state::connected && state != gui_state::conference))
    return;
  bool function_key = !dial_char && is_function_key(key);
  if (!dial_char && !function_key) return;
  if (pressed) {
    dtmf_key_pressed = gui_time::now();
    return;
  }
  int64_t held = gui_time::now().ms_since(dtmf_key_pressed);
  if (held < 0) held = 0;
  // Rounded down to whole frames: 500 ms gives 480, while 100 ms gives 0 and is raised to one
  // frame of 160.
  int64_t duration = held / kDtmfFrameMs * kDtmfFrameMs;
  if (duration == 0) duration = kDtmfFrameMs;
  str digits;
  if (function_key) {
    str type, value;
    bool fixed = fixed_key_is_configured(key);
    if (fixed) {
      fixed_key_definition(key, type, value);
    } else {
      int index = parse_fkey_index(key);
      type = fkey_type(index);
      value = fkey_value(index);
    }
    if (!type.equals(str("dtmf")) && !type.equals(str("ivr"))) return;
    // In a conference only a fixed key still sends its digits.
    if (!fixed && is_conference()) return;
    digits = value;
  }
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    if (it->call_state != line_status::connected && it->call_state != line_status::ringback) continue;
    str id(it->id, 0);
    if (!function_key) {
      send_key_dtmf_info(id, key, str(static_cast<int>(duration), 0));
      continue;
    }
    // A stored value goes out one character per INFO, each with the same duration however long the
    // key was held.
    for (int i = 0; i < digits.length(); ++i) send_key_dtmf_info(id, str(digits[i], 1), str("160"));
  }
}

void gui_object::update_audio_after_key(const str&) {
  bool idle = is_idle_state();
  return_state = idle ? gui_state::idle : state;
  if (state == gui_state::idle && audio_device == kAudioHandset && mcpa_active == 0) toggle_speaker();
  bool call = state == gui_state::calling || state == gui_state::connected || state == gui_state::conference ||
              mcpa_active != 0;
  bool ringing = state == gui_state::ringing;
  // Ringing counts as idle on the speaker (8), but as a call on the handset (3) and on the
  // remaining devices (4).
  if (audio_device == kAudioSpeaker || speaker_forced != 0) volume_target = call ? 5 : idle || ringing ? 8 : 2;
  else if (audio_device == kAudioHandset) volume_target = call || ringing ? 3 : idle ? 6 : 0;
  else volume_target = call || ringing ? 4 : idle ? 7 : 1;
  goto_state(gui_state::change_volume);
}
