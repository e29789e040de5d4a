// The ring time: how long a call may ring before the phone refuses it.

#include "gui/calls/calls.h"

namespace {

constexpr int kDefaultRingSecs = 60;

}  // namespace

void gui_calls::start_ring_timer() {
  str value = settings_.setting(sid::ringing_time);
  int secs = value.to_int(0);
  bool decimal = !value.empty();
  for (int i = 0; i < value.length(); ++i) decimal = decimal && value[i] >= '0' && value[i] <= '9';
  if (!decimal || secs < 1 || secs > 86399) secs = kDefaultRingSecs;
  TIMEOUT_START(ring_timer, secs * 1000, ringing_time_expired, 0, this, nullptr);
}

void gui_calls::ringing_time_expired(void* calls, void*) {
  static_cast<gui_calls*>(calls)->events.raise(&calls_events::ring_time_over);
}
