// The wireless headset link: lid relays the headset's hook button and
// passes the phone's hook and ringing signals on to the headset, each as
// one "WIRELESS_HS" message with a Value header.

#include "core/lpcp_link.h"
#include "gui/audio/audio.h"
#include "gui/base/synth_modes.h"

namespace {

gui_audio* self(void* audio) { return static_cast<gui_audio*>(audio); }

constexpr int kReoffhookMs = 500;
constexpr int kRingPollMs = 500;
constexpr int kRingRepeatMs = 3000;

// On the poll's own phase, which start-up puts on the audio and LED
// refresh's: the three share one wake-up.
void rearm(gui_audio* g, int ms) {
  timeout::restartOnPhase(g->headset_ring_timer, __FILE__, __LINE__, __func__, ms, gui_audio::HeadsetRinging, g,
                          nullptr);
}

}  // namespace

void gui_audio::send_wireless_headset(const str& value) {
  bool ringing = value.equals(str("Ringing"));
  bool offhook = value.equals(str("Offhook"));
  bool onhook = value.equals(str("Onhook"));
  bool was_offhook = wireless_headset_offhook != 0;
  if (ringing || (offhook && !was_offhook) || (onhook && was_offhook)) {
    lpcp_writer w("WIRELESS_HS");
    w.header("Value", value);
    w.header("CSeq", lpcp_.next_cseq_text());
    send_message(lpcp_, w);
  }
  if (offhook && !was_offhook) wireless_headset_offhook = 1;
  if (onhook && was_offhook) wireless_headset_offhook = 0;
}

void gui_audio::OnWirelessMessage(const str& value, bool dialing) {
  if (value.equals(str("Offhook"))) {
    wireless_headset_offhook = 1;
    events.raise(&audio_events::headset_key, str("HEADSET_OFFHOOK"));
    return;
  }
  if (!value.equals(str("Onhook")) || audio_device != kAudioHeadset) return;
  if (dialing) {
    send_wireless_headset(str("Onhook"));
    TIMEOUT_START(headset_reoffhook_timer, kReoffhookMs, headset_reoffhook, 0, this, nullptr);
    return;
  }
  wireless_headset_offhook = 0;
  events.raise(&audio_events::headset_key, str("HEADSET_ONHOOK"));
}

str gui_audio::headset_hook_event() {
  return str(audio_device == kAudioHeadset && audio_in_use() ? "HEADSET_ONHOOK" : "HEADSET_OFFHOOK");
}

void gui_audio::headset_reoffhook(void* audio, void*) {
  self(audio)->send_wireless_headset(str("Offhook"));
  self(audio)->events.raise(&audio_events::headset_key, str("HEADSET_OFFHOOK"));
}

void gui_audio::HeadsetRinging(void* audio, void*) {
  gui_audio* g = self(audio);
  if (g->current_synth_mode == synth_mode::ringer && !g->setting(sid::headset_active).equals(str("off"))) {
    if (!g->setting_bool(sid::headset_rings_once)) {
      g->send_wireless_headset(str("Ringing"));
    } else if (!g->headset_rang_once) {
      g->send_wireless_headset(str("Ringing"));
      g->headset_rang_once = true;
    }
    rearm(g, kRingRepeatMs);
    return;
  }
  rearm(g, kRingPollMs);
  g->headset_rang_once = false;
}
