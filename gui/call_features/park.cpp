// Picking up a call that rings or talks elsewhere, and parking a call in
// an orbit: the parked call is transferred there, and picking it up again
// is a pickup like any other.

#include "contacts/call_lists.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/call_features/call_features.h"
#include "sip/sip_interface.h"

// Takes over a call from elsewhere on a given channel, or holds a call and transfers it to an
// orbit. A pickup completes the channel's data, sends the request and only then treats the channel
// as a connected incoming call. Parking and retrieving both make the keys component ignore the
// park key for a while, and each has its own pending flag and its own end step.
void gui_call_features::pickup_call(channel_iterator channel, const str& key, const str& target) {
  if (!channel.valid()) return;
  events.raise(&call_features_events::other_calls_hold_due, channel);
  // The address is filled in before the line key, because the key is looked up by that address.
  // Values already present are kept.
  if (channel->local_address.empty()) channel->local_address = identities_.identity_address(channel->identity);
  if (channel->line_key < 0) channel->line_key = keys_.find_line_key(str(), channel->local_address);
  channel->direction = call_direction::incoming;
  int sent = services_.sip.pickup_call(str(channel->id, 0), key, target);
  if (sent != 1) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "Pickup on channel id %d not successful\n", channel->id);
    // The request failed, so the channel is removed again and must not be used after this.
    calls_.delete_channel(channel, 6);
    machine_.goto_best_state(true);
    return;
  }
  audio_.set_intercom_audio_device(false);
  channel->set_call_state(line_status::connected);
  channel->timer.stop();
  // The start time is taken once, at the first connection. For 12345678 ms it is 12345 seconds and
  // 678000 microseconds.
  if (channel->connected_once == 0) {
    const int64_t now_ms = clock_now_ms();
    channel->start_secs = static_cast<int>(now_ms / 1000);
    channel->start_usecs = static_cast<int>(now_ms % 1000) * 1000;
    channel->connected_once = 1;
  }
  calls_.add_channel_entry(kCallListReceived, channel);
  begin_park_retrieve(key);
  machine_.goto_state(gui_state::connected);
}

void gui_call_features::start_park() {
  marks_.park_pending = 1;
  keys_.start_ignoring_park_key();
}

// The park stays pending until the phone turns idle.
void gui_call_features::finish_park() {
  if (marks_.park_pending == 0) return;
  keys_.stop_ignoring_park_key();
  calls_.delete_channels(line_status::closed, line_status::closed, 6);
  if (machine_.state == gui_state::terminated) {
    calls_.terminate_all_channels();
    machine_.goto_best_state(false);
  }
}

void gui_call_features::park_channel_to(channel_iterator channel, const str& target) {
  if (!channel.valid()) return;
  const str id(channel->id, 0);
  // The transfer is sent only after the hold went through; otherwise the call stays as it is and
  // no park is marked as pending.
  if (!services_.sip.process_hold(id, services_.settings.setting(aid::user_moh, channel->identity), 0)) return;
  services_.sip.transfer_call(
      id, make_dial_uri(target, static_cast<unsigned>(services_.settings.current_identity()), false, true, false));
  start_park();
  machine_.goto_best_state(false);
}
