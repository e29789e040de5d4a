// A call that an out-of-dialog REFER asks the phone to place: the phone
// takes it when it is idle, and tells the referrer how the call goes.

#include "core/log.h"
#include "gui/call_features/call_features.h"
#include "sip/sip_interface.h"

// The new call gets a channel id of its own: the REFER's call id names the
// stack's leg of the REFER itself, which answers and notifies the referrer.
void gui_call_features::if_refer(const str& call_id, const str& local, const str& referrer, const str& target) {
  for (const line_status& c : calls_.channels)
    if (c.refer_id == call_id) return;
  int& last_channel_id = calls_.last_channel_id;
  channel_iterator channel;
  if (machine_.is_idle_state()) channel = allocate_channel(last_channel_id + 1, true, -1, local, referrer, -1);
  if (channel.valid()) ++last_channel_id;
  if (!channel.valid()) {
    services_.sip.send_refer_response(call_id, str("486 Busy Here"));
    return;
  }
  services_.sip.send_refer_response(call_id, str("202 Accepted"));
  channel->refer_id = call_id;
  events.raise(&call_features_events::other_calls_hold_due, channel);
  channel->set_call_state(line_status::offhook);
  calls_.set_typed_text(target);
  audio_.set_intercom_audio_device(false);
  machine_.goto_state(gui_state::edit_number);
}

void gui_call_features::if_state(const str& call_id, const str& status_line) {
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_state(%s, %s)\n", call_id.c_str(), status_line.c_str());
  if (!channel.valid()) return;
  int code = status_line.field(1, ' ').to_int(0);
  if (!channel->refer_id.empty()) {
    bool final = code >= 200;
    services_.sip.send_refer_notify(channel->refer_id, status_line + "\r\n",
                                    str(final ? "terminated;reason=noresource" : "active;expires=60"));
    if (final) services_.sip.set_call_direction_tag(channel->refer_id, 0);
  }
  if (code >= 100 && code <= 199) machine_.DisplayState(false, false);
  machine_.goto_best_state(false);
}
