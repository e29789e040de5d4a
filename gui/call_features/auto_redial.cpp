// The Auto_redial screen: a busy number is offered for redialling with
// the busy tone; once armed, the screen counts the seconds down and dials
// the number again, as often as it stays busy.

#include "core/log.h"
#include "gui/base/dial_key.h"
#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"
#include "settings/language.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int kReasonUser = 3;
constexpr int kReasonRedial = 6;
constexpr int kToneOff = 0;
constexpr int kToneBusy = 9;

}  // namespace

gui_call_features::channel_iterator gui_call_features::waiting_redial() {
  return calls_.find_channel(line_status::auto_redial, line_status::auto_redial, line_status::auto_redial);
}

void gui_call_features::enter_on_auto_redial() {
  channel_iterator channel = waiting_redial();
  if (!channel.valid()) {
    machine_.goto_best_state(true);
    return;
  }
  int n = auto_redial_wait();
  if (n < 1) return;
  int mode = kToneBusy;
  if (channel->auto_redial_active != 0) {
    start_redial_timer(n);
    mode = kToneOff;
  }
  calls_.set_tone(mode);
  display_on_auto_redial();
  if (auto_redial_countdown > 0)
    TIMEOUT_START(calls_.call_refresh_timer, kTickMs, refresh_auto_redial, 0, this, nullptr);
}

void gui_call_features::leave_auto_redial() {
  calls_.call_refresh_timer.stop();
  auto_redial_timer.stop();
  auto_redial_countdown = 0;
  calls_.set_tone(kToneOff);
}

void gui_call_features::display_on_auto_redial() {
  channel_iterator channel = waiting_redial();
  if (!channel.valid()) return;
  str body;
  if (channel->auto_redial_active != 0) {
    if (auto_redial_countdown == 0) auto_redial_countdown = auto_redial_wait();
    channel->line_key = -1;
    str remote = format_remote_identity(channel->remote);
    str count(auto_redial_countdown, 0);
    body = get_text(783) + " ";
    if (store() != nullptr && language_is_rtl(*store())) body += count + "s " + remote;
    else body += remote + " " + count + "s";
  } else {
    body = get_text(798);
  }
  show_cancel_page(channel->end_text, body, true);
}

// What the audio-key handling answers for a hook key here: 1 when the
// loudspeaker key meets the loudspeaker already in use with the handset
// down, 0 when a talking call or a multicast stream takes the device
// change, 2 when the key is left to the screen.
int gui_call_features::redial_audio_key_result(const str& key) {
  if (key_is(key, {"SPEAKER"}) && calls_.handset_off_hook == 0 && audio_.audio_device == gui_audio::kAudioSpeaker)
    return 1;
  if (calls_.find_channel(line_status::connected, line_status::on_hold, line_status::on_hold).valid() ||
      multicast_active != 0)
    return 0;
  return 2;
}

// A hook key without an armed redial: the busy number is dropped and a
// fresh number entry opens on the key's audio device.
void gui_call_features::redial_offhook_instead(const str& key) {
  calls_.delete_channels(line_status::auto_redial, line_status::auto_redial, kReasonUser);
  int device = audio_device_of_dial_key(key);
  if (device != gui_audio::kAudioIgnore) audio_.set_audio_device(device);
  if (key_is(key, {"HEADSET_OFFHOOK"})) services_.settings.store_value(sid::headset_active, str("on"));
  machine_.goto_fresh_number_entry();
}

bool gui_call_features::key_on_auto_redial(const str& key) {
  calls_.set_tone(kToneOff);
  if (key_is(key, {"CANCEL", "F_CANCEL"})) {
    calls_.delete_channels(line_status::auto_redial, line_status::auto_redial, kReasonUser);
    machine_.goto_best_state(true);
    return false;
  }
  if (key_is(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    int answer = redial_audio_key_result(key);
    if (answer == 1) return key_on_auto_redial(str("CANCEL"));
    if (answer == 0) return false;
    channel_iterator channel = waiting_redial();
    if (!channel.valid() || channel->auto_redial_active != 0) redial_now(audio_device_of_dial_key(key));
    else redial_offhook_instead(key);
    return false;
  }
  if (gui_edit::is_dial_char(key)) return new_call_with_key(key);
  if (keys_.is_function_key(key)) return handle_fkey(key);
  if (key_is(key, {"ENTER", "F_OK"})) {
    channel_iterator channel = waiting_redial();
    if (!channel.valid() || channel->auto_redial_active != 0) {
      redial_now(kAnyDevice);
      return true;
    }
    channel->auto_redial_active = 1;
    auto_redial_countdown = auto_redial_wait();
    start_redial_timer(auto_redial_countdown);
    TIMEOUT_START(calls_.call_refresh_timer, kTickMs, refresh_auto_redial, 0, this, nullptr);
    display_on_auto_redial();
    return false;
  }
  return keys_.unhandled_key(key);
}

void gui_call_features::refresh_auto_redial(void* features, void*) {
  gui_call_features* f = static_cast<gui_call_features*>(features);
  if (f->auto_redial_countdown < 1) f->machine_.goto_best_state(true);
  else --f->auto_redial_countdown;
  f->display_on_auto_redial();
  // Only while a number waits: once it is gone nothing is left to count.
  if (f->waiting_redial().valid())
    TIMEOUT_START(f->calls_.call_refresh_timer, kTickMs, refresh_auto_redial, 0, f, nullptr);
}

void gui_call_features::redial_now(int device) {
  channel_iterator channel = waiting_redial();
  if (!channel.valid()) {
    machine_.goto_best_state(true);
    return;
  }
  str number = channel->remote;
  str local = channel->local_address;
  calls_.delete_channel(channel, kReasonRedial);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Auto redial of %s\n", number.c_str());
  channel_iterator call = start_call(number, local, device, str(), str("hold"));
  if (call.valid()) call->auto_redial_active = 1;
  else machine_.goto_best_state(true);
}

bool gui_call_features::new_call_with_key(const str& key) {
  int& last_channel_id = calls_.last_channel_id;
  ++last_channel_id;
  if (!allocate_channel(last_channel_id, false, -1, str(), str(), -1).valid()) return false;
  begin_number_entry(calls_.typed_char(key));
  machine_.goto_state(gui_state::edit_number);
  return true;
}
