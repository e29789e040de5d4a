// The SIP stack's reports of calls that the calls handle alone: the hints
// of an incoming INVITE, a call's first connection, the refusal of an
// offered call, and a call that failed, changed or finished.

#include "core/clock.h"
#include "core/log.h"
#include "gui/calls/calls.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

// Refuses an offered call with "486 Busy Here".
void gui_calls::refuse_incoming_call(const str& call_id) {
  events.raise(&calls_events::call_action, "missed", call_id);
  services_.sip.reject_call(call_id, str("486 Busy Here"));
}

void gui_calls::mark_connected_once(line_status& channel) {
  if (channel.connected_once != 0) return;
  events.raise(&calls_events::call_action, "connected", channel.id_text());
  int64_t now_ms = clock_now_ms();
  channel.start_secs = static_cast<int>(now_ms / 1000);
  channel.start_usecs = static_cast<int>(now_ms % 1000) * 1000;
  channel.connected_once = 1;
}

void gui_calls::if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi) {
  call_info_id = call_id;
  answer_after = answer_after_text.trim().empty() ? -1 : answer_after_text.trim().to_int(0);
  // Only a server the phone trusts may make it answer by itself.
  forced_answer_trusted = services_.sip.call_from_trusted_source(call_id);
  if (!cwi.empty()) cwi_allowed = !cwi.equals(str("false"));
}

void gui_calls::if_alert_info(const str& alert_uri, const str& info) {
  alert_info_param = info;
  alert_info_uri = alert_uri.left(8).equals(str("Bellcore")) ? str() : alert_uri;
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Received Alert Info alert_info=%s\n", alert_info_uri.c_str());
}

void gui_calls::if_call_failed(const str& call_id, const str& kind) {
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  channel->local_tone = 1;
  channel->failure_kind = kind.equals(str("RINGBACK")) ? 1 : kind.equals(str("BUSY")) ? 4
                          : kind.equals(str("UNREACH")) ? 2 : 0;
  machine_.DisplayState(false, false);
  machine_.goto_best_state(false);
}

void gui_calls::if_call_changed() {
  events.raise(&calls_events::call_changed);
  if (!multi_call_operation) machine_.goto_best_state(false);
}

void gui_calls::if_call_finished(const str& call_id) {
  events.raise(&calls_events::call_status, "FINISHED", call_id, str(), str(), str());
  channel_iterator channel = find_channel_by_id(call_id.to_int(-1));
  if (!channel.valid()) return;
  channel->failure_kind = 0;
  machine_.goto_best_state(false);
}
