// The SIP stack's reports of the hold state of a call on both sides: the
// far end held or resumed it, a hold or retrieve was refused, a remote
// "talk" or "hold" event.

#include "core/log.h"
#include "gui/base/synth_modes.h"
#include "gui/calls/calls.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

void gui_calls::if_hold(const str& call_id) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "if_hold(%s) channel not found\n", call_id.c_str());
    return;
  }
  channel->failure_kind = 0;
  if (channel->call_state == line_status::holding) {
    channel->remote_held = 1;
  } else {
    bool conference = machine_.is_conference();
    channel->set_call_state(line_status::on_hold);
    if (channel->conference_id != conference_id) channel->conference_id = 0;
    // A member held by its far end keeps its place, to rejoin on resume.
    if (conference) {
      int talking = count_channels(line_status::connected, false);
      channel->conference_id = conference_id;
      if (talking == 1) find_channel(line_status::connected)->conference_id = conference_id;
      if (talking < 2) events.raise(&calls_events::conference_left);
    }
  }
  machine_.goto_best_state(false);
}

void gui_calls::if_talkagain(const str& call_id, int security_flags) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "cannot find connection at if_talkagain('%s', '%d')\n", call_id.c_str(),
               security_flags);
    return;
  }
  mark_connected_once(*channel);
  channel->security = security_flags;
  channel->failure_kind = 0;
  bool other_talks = false;
  for (const line_status& c : channels)
    if (&c != &*channel && c.call_state == line_status::connected) other_talks = true;
  if (other_talks && channel->call_state == line_status::on_hold) {
    if (settings_.setting_bool(sid::call_waiting, -1)) set_tone(synth_mode::call_waiting);
    if (channel->conference_id != 0 && channel->conference_id == conference_id) {
      channel->set_call_state(line_status::connected);
      events.raise(&calls_events::conference_rejoined);
    } else {
      hold_channel(channel, 0);
    }
  } else if (channel->call_state == line_status::holding && channel->is_on_hold()) {
    channel->remote_held = 0;
  } else if (channel->call_state != line_status::holding && channel->call_state != line_status::ringing) {
    channel->set_call_state(line_status::connected);
  }
  machine_.goto_best_state(false);
}

void gui_calls::if_hold_reject(const str& call_id, int code) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "if_hold_reject(%s, %d) invalid id\n", call_id.c_str(), code);
    return;
  }
  log_printf(LOG_DEBUG0, LOG_MOD_GUI, "ignore hold failure %s: %d, local hold active\n", call_id.c_str(), code);
  channel->hold_rejected = 1;
  if (code != 491) events.raise(&calls_events::message_to_show, get_text(976), get_text(1270), 3000);
}

void gui_calls::InterfaceRetrieveRejected(const str& call_id, int code) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "gui_calls::InterfaceRetrieveRejected(%s, %d) invalid id\n", call_id.c_str(),
               code);
    return;
  }
  channel->set_call_state(line_status::holding);
  channel->retrieve_rejected = 1;
  holding_call = channel;
  if (code != 491)
    events.raise(&calls_events::message_to_show, str("Error"), str("Retrieve failure: ") + str(code, 0), 3000);
}

void gui_calls::if_talk_hold_event(const str& call_id, const str& event) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  if (event.equals(str("talk"))) {
    // A remote "talk" answers the call: only a trusted server may ask that.
    if (!services_.sip.call_from_trusted_source(call_id)) return;
    if (channel->call_state == line_status::ringing) {
      auto_connect_channel(channel);
    } else if (channel->call_state == line_status::holding) {
      retrieve_channel(channel, true);
      machine_.goto_best_state(false);
    }
  } else if (event.equals(str("hold"))) {
    hold_channel(channel, 0);
    machine_.goto_best_state(false);
  }
}
