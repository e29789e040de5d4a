// Answering an incoming call by the hint of its INVITE: at once, or when
// the auto-answer timer runs out while the call still rings; whether the
// identity answers by itself, and refusing the ringing call.

#include <cstdint>

#include "gui/calls/calls.h"
#include "gui/state/state_machine.h"

namespace {

void* channel_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

bool gui_calls::answer_by_hint(channel_iterator channel, bool policy_allows) {
  if (policy_allows && forced_answer_trusted && call_info_id == channel->id_text()) {
    call_info_id.clear();
    if (answer_after == 0) {
      auto_connect_channel(channel);
      return true;
    }
    if (answer_after > 0) {
      unsigned secs = timeout_limit_secs(static_cast<unsigned>(answer_after));
      TIMEOUT_START(auto_answer_timer, static_cast<int>(secs * 1000), auto_answer_timeout, 0, this,
                    channel_arg(channel->id));
    }
  }
  return false;
}

void gui_calls::auto_answer_timeout(void* calls, void* id) {
  gui_calls* c = static_cast<gui_calls*>(calls);
  channel_iterator channel = c->find_channel_by_id(static_cast<int>(reinterpret_cast<intptr_t>(id)));
  if (channel.valid() && channel->call_state == line_status::ringing) c->auto_connect_channel(channel);
  c->machine_.goto_best_state(false);
}

bool gui_calls::auto_connect_allowed(int identity) {
  if (!settings_.setting_bool(aid::user_auto_connect, identity)) return false;
  for (const line_status& channel : channels) {
    call_state_e s = channel.call_state;
    if (s != line_status::offered && s != line_status::closed && s != line_status::ringing &&
        s != line_status::auto_redial)
      return false;
  }
  return true;
}

void gui_calls::reject_ringing_call() {
  channel_iterator ringing = ringing_channel();
  if (ringing.valid()) {
    // The call list's own filters decide whether it is kept.
    if (!settings_.setting_bool(sid::ignore_missed_calls_on_busy, -1)) add_missed_call(ringing);
    ringing->terminate(3);
    delete_channel(ringing, 3);
  }
  machine_.goto_best_state(false);
}
