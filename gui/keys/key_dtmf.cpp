// Keys and the audio: the local key tone of a dial key, the digits sent
// to the far end as SIP INFO when a key is released during a call (with
// the time it was held, in whole DTMF frames), and the volume keys, which
// open the volume screen for the device in use.

#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "device/media_interface.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "settings/setting_ids.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kDtmfFrameMs = 160;
constexpr int kAudioSpeaker = gui_audio::kAudioSpeaker;
constexpr int kAudioHandset = gui_audio::kAudioHandset;

}  // namespace

// Does two separate jobs: the local tone follows press and release of a dial key, then, during a
// call, the release sends the digits. The tone part runs first because the later returns would
// skip it.
void gui_keys::key_tone_and_dtmf(const str& key, bool pressed) {
  bool locked = setting_bool(sid::keyboard_lock);
  // Releases go on under the lock, so a tone begun before the phone locked still gets its stop.
  if (pressed && locked) return;
  bool dial_char = gui_edit::is_dial_char(key);
  const gui_state state = machine_.state;
  if (dial_char && state != gui_state::menu && state != gui_state::wizard && state != gui_state::edit) {
    if (!pressed) {
      // The tone has not begun yet, so forgetting the key is enough and no stop is sent.
      if (!pending_dtmf_key.empty()) pending_dtmf_key.clear();
      else services_.media.DtmfKey(false, key[0]);
    } else if (calls_.key_tones_on) {
      // In this mode the tone waits until waiting_key_tone_due plays it.
      if (audio_.current_synth_mode == 0) pending_dtmf_key = key;
      else services_.media.DtmfKey(true, key[0]);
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
  // Rounds down to whole frames with one frame as the minimum: 500 ms gives 480, while 100 ms
  // gives 0 and then 160.
  int64_t duration = held / kDtmfFrameMs * kDtmfFrameMs;
  if (duration == 0) duration = kDtmfFrameMs;
  str digits;
  if (function_key) {
    str type, value;
    bool fixed = fixed_key_is_configured(key);
    if (fixed) {
      fixed_key_definition(key, type, value);
    } else {
      int index = key_names::parse_fkey_index(key);
      type = fkey_type(index);
      value = fkey_value(index);
    }
    if (!type.equals(str("dtmf")) && !type.equals(str("ivr"))) return;
    // In a conference a programmable key sends nothing, whereas fixed keys and dial keys still do.
    if (!fixed && machine_.is_conference()) return;
    digits = value;
  }
  // The digits go to each call connected or ringing back.
  for (const line_status& call : calls_.channels) {
    if (call.call_state != line_status::connected && call.call_state != line_status::ringback) continue;
    const str id(call.id, 0);
    if (!function_key) {
      services_.sip.send_info_dtmf(id, key, str(static_cast<int>(duration), 0));
      continue;
    }
    // A stored value goes out digit by digit at a constant 160 ms, whatever the hold time: "12#"
    // makes three messages for a call.
    for (int i = 0; i < digits.length(); ++i) services_.sip.send_info_dtmf(id, str(digits[i], 1), str("160"));
  }
}

void gui_keys::update_audio_after_key(const str&) {
  bool idle = machine_.is_idle_state();
  const gui_state state = machine_.state;
  return_state = idle ? gui_state::idle : state;
  const bool mcpa_active = audio_.mcpa_active != 0;
  if (state == gui_state::idle && audio_.audio_device == kAudioHandset && !mcpa_active) audio_.toggle_speaker();
  // Read after the toggle above, so the choice below follows the device it left in use.
  const int audio_device = audio_.audio_device;
  bool call = state == gui_state::calling || state == gui_state::connected || state == gui_state::conference ||
              mcpa_active;
  bool ringing = state == gui_state::ringing;
  int volume_target;
  // The target is a sum: 3 for a call, 6 for idle, 0 otherwise, plus 0 for the handset, 1 for
  // another device, 2 for the speaker. A call wins over idle. Ringing counts as a call, except on
  // the speaker, where it counts as idle and gives 8.
  if (audio_device == kAudioSpeaker || audio_.speaker_forced != 0) volume_target = call ? 5 : idle || ringing ? 8 : 2;
  else if (audio_device == kAudioHandset) volume_target = call || ringing ? 3 : idle ? 6 : 0;
  else volume_target = call || ringing ? 4 : idle ? 7 : 1;
  events.raise(&keys_events::volume_target_chosen, volume_target);
  machine_.goto_state(gui_state::change_volume);
}
