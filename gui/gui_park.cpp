// Picking up a call that rings or talks elsewhere, and parking a call in
// an orbit: the parked call is transferred there, and picking it up again
// is a pickup like any other.

#include "core/clock.h"
#include "core/log.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

void gui_object::pickup_call(channel_iterator channel, const str& key, const str& target) {
  if (!channel.valid()) return;
  hold_other_channels(channel);
  if (channel->local_address.empty()) channel->local_address = identity_address(channel->identity);
  if (channel->line_key < 0) channel->line_key = find_line_key(str(), channel->local_address);
  channel->direction = 0;
  int sent = links_.sip.pickup_call(str(channel->id, 0), key, target);
  if (sent != 1) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "Pickup on channel id %d not successful\n", channel->id);
    delete_channel(channel, 6);
    goto_best_state(true);
    return;
  }
  set_intercom_audio_device(false);
  channel->set_call_state(line_status::connected);
  channel->timer.stop();
  if (channel->connected_once == 0) {
    const int64_t now_ms = clock_now_ms();
    channel->start_secs = static_cast<int>(now_ms / 1000);
    channel->start_usecs = static_cast<int>(now_ms % 1000) * 1000;
    channel->connected_once = 1;
  }
  add_channel_entry(3, channel);
  begin_park_retrieve(key);
  goto_state(gui_state::connected);
}

void gui_object::begin_park_retrieve(const str& key) { features_.begin_park_retrieve(key); }
bool gui_object::end_park_retrieve() { return features_.end_park_retrieve(); }

void gui_object::start_park() {
  park_pending = 1;
  start_ignoring_park_key();
}

// The park stays pending until the phone turns idle.
void gui_object::finish_park() {
  if (park_pending == 0) return;
  ignore_park_key = 0;
  ignore_park_key_timer.stop();
  delete_channels(line_status::closed, 6);
  if (state == gui_state::terminated) {
    terminate_all_channels();
    goto_best_state(false);
  }
}

void gui_object::park_channel_to(channel_iterator channel, const str& target) {
  if (!channel.valid()) return;
  const str id(channel->id, 0);
  if (!links_.sip.process_hold(id, setting(aid::user_moh, channel->identity), 0)) return;
  links_.sip.transfer_call(id, make_dial_uri(target, static_cast<unsigned>(current_identity()), false, true, false));
  start_park();
  goto_best_state(false);
}
