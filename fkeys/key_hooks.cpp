// The loudspeaker, headset and hook keys: switch the audio while it is in
// use, go off hook when it is not, and end, hold or keep the calls when
// the handset or headset is put down.

#include "fkeys/key_handler.h"
#include "fkeys/key_host.h"

namespace {

using call = key_host::call;
using screen = key_host::screen;

// The speaker destination of the loudspeaker.
constexpr int kRouteSpeaker = 6;

void to_loudspeaker(const key_host& host) {
  host.audio.set_audio_device(key_host::loudspeaker);
  host.audio.set_speaker_dest(kRouteSpeaker);
}

bool has_state(const list<call>& calls, int state) {
  for (const call& c : calls)
    if (c.state == state) return true;
  return false;
}

const call* call_of(const list<call>& calls, int id) {
  for (const call& c : calls)
    if (c.id == id) return &c;
  return nullptr;
}

bool headset_on(const key_host& host) { return host.settings.setting("headset_active").equals(str("on")); }

// Ends the listed calls, or holds them.
void end_or_keep(const key_host& host, const list<unsigned>& ids, bool end) {
  if (end) host.calls.clear_calls(ids);
  else to_loudspeaker(host);
}

void hang_up_channel(KeyHandler& handler, const key_host& host, const call& c, const list<unsigned>& ids) {
  if (host.screens.current_screen() == screen::transfer) {
    to_loudspeaker(host);
    return;
  }
  const unsigned first = *ids.begin();
  switch (c.state) {
    case CallState::calling:
    case CallState::ringback:
      handler.HangUpCall(first, host);
      break;
    case CallState::on_hold:
      end_or_keep(host, ids, host.settings.setting_on("disconnect_on_onhook"));
      break;
    case CallState::holding:
      end_or_keep(host, ids, host.settings.setting_on("cancel_on_hold"));
      break;
    case CallState::ringing:
      host.calls.clear_calls(ids);
      break;
    case CallState::connected:
      if (ids.size() < 2) {
        if (!host.settings.setting_on("disconnect_on_onhook")) {
          to_loudspeaker(host);
          break;
        }
        handler.HangUpCall(first, host);
        host.audio.set_audio_device(key_host::loudspeaker);
      } else if (!host.settings.setting_on("conf_hangup")) {
        to_loudspeaker(host);
      } else if (host.settings.setting_on("cancel_conference")) {
        host.calls.clear_calls(ids);
      } else {
        host.calls.hold_calls(ids);
      }
      break;
    default:
      break;
  }
}

void tidy_up(const key_host& host) {
  if (has_state(host.calls.calls(), CallState::ringing)) to_loudspeaker(host);
  host.entry.tidy_number_entry();
  host.screens.goto_best_state(true);
}

}  // namespace

int KeyHandler::HandleAudioKey(ActionType type, int keep, const key_host& host) {
  const int device = host.audio.audio_device();
  switch (type) {
    case Headset:
      host.audio.toggle_headset();
      return 0;
    case Speaker:
      if (host.calls.handset_lifted()) {
        host.audio.toggle_speaker();
        return 0;
      }
      if (device == key_host::headset && host.audio.audio_in_use()) {
        host.audio.toggle_headset();
        return 0;
      }
      if (device != key_host::loudspeaker || !host.audio.audio_in_use()) return 2;
      if (keep == 0) HangUp(list<unsigned>(), host);
      return 1;
    case Offhook:
      if ((device == key_host::loudspeaker || device == key_host::headset) && host.audio.audio_in_use()) {
        host.audio.set_audio_device(key_host::handset);
        return 0;
      }
      return 2;
    case HeadsetOffhook:
      if (!host.audio.mcpa_active() || !host.calls.calls().empty()) return 2;
      host.settings.set_setting("headset_active", str("on"));
      host.audio.set_headset_inactive(false);
      host.audio.route_to_earpiece(false);
      host.audio.set_audio_device(key_host::headset);
      return 0;
    default:
      return 2;
  }
}

void KeyHandler::HandleOnOffKey(ActionType type, int settle, const key_host& host) {
  if (type == Offhook) {
    host.audio.set_audio_device(key_host::handset);
  } else if (type == Speaker) {
    host.audio.toggle_speaker();
    host.settings.set_setting("headset_active", str("off"));
    host.audio.set_headset_inactive(true);
  } else if (type == HeadsetOffhook) {
    host.settings.set_setting("headset_active", str("on"));
    host.audio.set_headset_inactive(false);
    host.audio.set_audio_device(key_host::headset);
  }
  const int ringing = host.calls.ringing_call();
  if (ringing != key_host::no_call && host.settings.setting_on("offhook_accept_calls")) {
    host.calls.answer_call(ringing);
    return;
  }
  host.calls.hold_other_calls();
  if (!has_state(host.calls.calls(), CallState::offhook)) {
    if (!host.calls.apply_preselection()) host.entry.clear_edit_buffer();
    if (host.settings.setting_on("offhook_dial_prompt")) (void)host.calls.allocate_offhook_call();
    if (!has_state(host.calls.calls(), CallState::offhook)) return;
  }
  if (settle != 0) host.screens.goto_best_state(true);
}

int KeyHandler::HandleHookKey(int headset, const key_host& host) {
  const int device = host.audio.audio_device();
  const bool multicast = host.screens.current_screen() == screen::multicast;
  if (headset != 0) {
    if (device != key_host::headset) return 1;
    if (host.audio.dual_audio()) {
      to_loudspeaker(host);
      return 1;
    }
    if (host.calls.handset_lifted()) {
      host.audio.set_audio_device(key_host::handset);
      return 1;
    }
    if (!host.audio.mcpa_active() && !multicast) return 0;
    if (!host.calls.calls().empty()) return 0;
    if (headset_on(host) && !host.audio.headset_inactive()) host.audio.toggle_headset();
    return 1;
  }
  if (device != key_host::handset) return 1;
  if (host.audio.dual_audio()) {
    to_loudspeaker(host);
    return 1;
  }
  if (!host.audio.mcpa_active()) return 0;
  if (!host.calls.calls().empty()) return 0;
  to_loudspeaker(host);
  return 1;
}

void KeyHandler::HangUp(const list<unsigned>& ids, const key_host& host) {
  const list<call> calls = host.calls.calls();
  const call* channel = ids.empty() ? nullptr : call_of(calls, static_cast<int>(*ids.begin()));
  if (channel != nullptr) {
    hang_up_channel(*this, host, *channel, ids);
    return;
  }
  list<unsigned> connected;
  int outgoing = key_host::no_call;
  bool holding = false;
  for (const call& c : calls) {
    if (c.state == CallState::connected) connected.push_back(static_cast<unsigned>(c.id));
    if (outgoing == key_host::no_call && (c.state == CallState::ringback || c.state == CallState::calling))
      outgoing = c.id;
    if (c.state == CallState::holding) holding = true;
  }
  if (!connected.empty()) {
    HangUp(connected, host);
    return;
  }
  if (outgoing != key_host::no_call) {
    HangUp(list<unsigned>(static_cast<unsigned>(outgoing)), host);
  } else if (holding) {
    const bool to_headset = host.audio.audio_device() == key_host::handset && headset_on(host);
    host.audio.set_audio_device(to_headset ? key_host::headset : key_host::loudspeaker);
  }
  tidy_up(host);
}

void KeyHandler::HangUpCall(unsigned id, const key_host& host) {
  const list<unsigned> own(id);
  if (!host.settings.setting_on("transfer_on_hangup")) {
    host.calls.clear_calls(own);
    return;
  }
  const list<call> calls = host.calls.calls();
  int held_count = 0;
  const call* held = nullptr;
  for (const call& c : calls) {
    if (c.state != CallState::holding) continue;
    ++held_count;
    if (held == nullptr) held = &c;
  }
  if (held_count != 1) {
    host.calls.clear_calls(own);
    return;
  }
  if (host.settings.setting_on("transfer_on_hangup_non_pots")) {
    host.calls.transfer_calls(held->id, static_cast<int>(id));
    return;
  }
  const call* mine = call_of(calls, static_cast<int>(id));
  bool transfer = false;
  if (mine != nullptr && mine->incoming) transfer = false;
  else if (held->incoming) transfer = true;
  else transfer = held->remote.contains(str("*")) && host.settings.setting_on("transfer_on_hangup_with_starcode");
  if (transfer) host.calls.transfer_calls(held->id, static_cast<int>(id));
  else host.calls.clear_calls(own);
}
