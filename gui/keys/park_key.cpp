// The delay after a park or call key in which further park-key presses
// are refused (fkey_delay_timeout).

#include "core/log.h"
#include "gui/keys/keys.h"

namespace {

constexpr unsigned kLongestCallbackSecs = 1209600;

}  // namespace

void gui_keys::park_key_ignore_timeout(void* keys, void*) { static_cast<gui_keys*>(keys)->ignore_park_key = 0; }

void gui_keys::start_ignoring_park_key() {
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

void gui_keys::stop_ignoring_park_key() {
  ignore_park_key = 0;
  ignore_park_key_timer.stop();
}
