// The Auto_redial screen: a busy number is offered for redialling with
// the busy tone; once armed, the screen counts the seconds down and dials
// the number again, as often as it stays busy.

#include "core/log.h"
#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int kReasonUser = 3;
constexpr int kReasonRedial = 6;
constexpr int kToneOff = 0;
constexpr int kToneBusy = 9;
constexpr int kAnyDevice = 3;

}  // namespace

void gui_object::enter_on_auto_redial() {
  channel_iterator channel = find_channel(line_status::auto_redial);
  if (!channel.valid()) {
    goto_best_state(true);
    return;
  }
  int n = auto_redial_wait();
  if (n < 1) return;
  int mode = kToneBusy;
  if (channel->auto_redial_active != 0) {
    start_redial_timer(n);
    mode = kToneOff;
  }
  set_synth_mode(mode, audio_device, false);
  display_on_auto_redial(false);
  if (auto_redial_countdown > 0) TIMEOUT_START(call_refresh_timer, kTickMs, refresh_auto_redial, 0, this, nullptr);
}

void gui_object::leave_auto_redial() {
  call_refresh_timer.stop();
  auto_redial_timer.stop();
  auto_redial_countdown = 0;
  set_synth_mode(kToneOff, audio_device, false);
}

void gui_object::user_input_on_auto_redial() {}

void gui_object::display_on_auto_redial(bool) {
  channel_iterator channel = find_channel(line_status::auto_redial);
  if (!channel.valid()) return;
  str body;
  if (channel->auto_redial_active != 0) {
    if (auto_redial_countdown == 0) auto_redial_countdown = auto_redial_wait();
    channel->line_key = -1;
    str remote = format_remote_identity(channel->remote);
    str count(auto_redial_countdown, 0);
    body = get_text(783) + " ";
    if (language_is_rtl()) body += count + "s " + remote;
    else body += remote + " " + count + "s";
  } else {
    body = get_text(798);
  }
  const int keys[4] = {0, 0, fkey_enum::cancel, fkey_enum::ok};
  draw_text_page(false, channel->end_text, body, keys);
  canvas.Flush(*this, true);
}

// What the audio-key handling answers for a hook key here: 1 when the
// loudspeaker key meets the loudspeaker already in use with the handset
// down, 0 when a talking call or a multicast stream takes the device
// change, 2 when the key is left to the screen.
int gui_object::redial_audio_key_result(const str& key) {
  if (key_is_one_of(key, {"SPEAKER"}) && handset_off_hook == 0 && audio_device == 0) return 1;
  if (find_channel(line_status::connected, line_status::on_hold).valid() || multicast_active != 0) return 0;
  return 2;
}

// A hook key without an armed redial: the busy number is dropped and a
// fresh number entry opens on the key's audio device.
void gui_object::redial_offhook_instead(const str& key) {
  delete_channels(line_status::auto_redial, kReasonUser);
  int device = audio_device_of_key(key);
  if (device >= 0 && device <= 2) set_audio_device(device);
  if (key_is_one_of(key, {"HEADSET_OFFHOOK"}) && store() != nullptr)
    store()->set_value(sid::headset_active, str("on"));
  goto_fresh_number_entry();
}

bool gui_object::key_on_auto_redial(const str& key) {
  set_synth_mode(kToneOff, audio_device, false);
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL"})) {
    delete_channels(line_status::auto_redial, kReasonUser);
    goto_best_state(true);
    return false;
  }
  if (key_is_one_of(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    int answer = redial_audio_key_result(key);
    if (answer == 1) return key_on_auto_redial(str("CANCEL"));
    if (answer == 0) return false;
    channel_iterator channel = find_channel(line_status::auto_redial);
    if (!channel.valid() || channel->auto_redial_active != 0) redial_now(audio_device_of_key(key));
    else redial_offhook_instead(key);
    return false;
  }
  if (is_dial_char(key)) return new_call_with_key(key);
  if (is_function_key(key)) return handle_fkey(key, true);
  if (key_is_one_of(key, {"ENTER", "F_OK"})) {
    channel_iterator channel = find_channel(line_status::auto_redial);
    if (!channel.valid() || channel->auto_redial_active != 0) {
      redial_now(kAnyDevice);
      return true;
    }
    channel->auto_redial_active = 1;
    auto_redial_countdown = auto_redial_wait();
    start_redial_timer(auto_redial_countdown);
    TIMEOUT_START(call_refresh_timer, kTickMs, refresh_auto_redial, 0, this, nullptr);
    display_on_auto_redial(false);
    return false;
  }
  return unhandled_key(key);
}

void gui_object::refresh_auto_redial(void* gui, void*) {
  gui_object* g = static_cast<gui_object*>(gui);
  if (g->auto_redial_countdown < 1) g->goto_best_state(true);
  else --g->auto_redial_countdown;
  g->display_on_auto_redial(false);
  // Only while a number waits: once it is gone nothing is left to count.
  if (g->find_channel(line_status::auto_redial).valid())
    TIMEOUT_START(g->call_refresh_timer, kTickMs, refresh_auto_redial, 0, g, nullptr);
}

void gui_object::redial_now(int device) {
  channel_iterator channel = find_channel(line_status::auto_redial);
  if (!channel.valid()) {
    goto_best_state(true);
    return;
  }
  str number = channel->remote;
  str local = channel->local_address;
  delete_channel(channel, kReasonRedial);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Auto redial of %s\n", number.c_str());
  channel_iterator call = start_call(number, local, device, str(), str("hold"));
  if (call.valid()) call->auto_redial_active = 1;
  else goto_best_state(true);
}

bool gui_object::new_call_with_key(const str& key) {
  ++last_channel_id;
  if (!allocate_channel(last_channel_id, false, -1, str(), str(), -1).valid()) return false;
  load_input_mode();
  str typed = key;
  if (input_mode == 1 || input_mode == 2) typed = multitap_char(key, 0, input_mode == 2);
  edit_buffer = typed;
  apply_preselection();
  edit_cursor = edit_buffer.length();
  dial_text.clear();
  goto_state(gui_state::edit_number);
  return true;
}
