// What the call keys do with the call bound to them: a press on a key that
// owns a call, opening the number entry on a key's call, and the delay in
// which further park-key presses are refused.

#include "core/log.h"
#include "gui/gui_object.h"
#include "settings/settings.h"

namespace {
constexpr unsigned kLongestCallbackSecs = 1209600;
}

void gui_object::start_dialing_on_channel(channel_iterator channel, const str& number) {
  if (!channel.valid()) return;
  hold_other_channels(channels.end());
  channel->set_call_state(line_status::offhook);
  edit_buffer = number;
  edit_cursor = number.length();
  set_intercom_audio_device();
  goto_state(gui_state::edit_number);
}

void gui_object::start_ignoring_park_key() {
  ignore_park_key = 1;
  unsigned secs = setting(sid::fkey_delay_timeout).to_unsigned();
  if (secs > kLongestCallbackSecs) {
    log_printf(LOG_FATAL, LOG_MOD_GUI, "Time of %u is too long for a callback, limit it to %u\n", secs,
               kLongestCallbackSecs);
    secs = kLongestCallbackSecs;
  }
  ignore_park_key_timer.stop();
  TIMEOUT_START(ignore_park_key_timer, static_cast<int>(secs * 1000), park_key_ignore_timeout, 0, this, nullptr);
}

void gui_object::park_key_ignore_timeout(void* gui, void*) { static_cast<gui_object*>(gui)->ignore_park_key = 0; }
