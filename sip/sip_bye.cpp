// The peer's BYE and ACK within a dialog: the end of the call with its
// statistics and reason, and the completion of an answered INVITE.

#include "core/timeutil.h"
#include "sip/base/sip_tools.h"
#include "sip/connection_list.h"
#include "sip/sip.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_id(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

// The text of the first Reason value of protocol SIP.
str sip_reason_text(const sip_message& m) {
  // For SIP;cause=200;text="Call completed elsewhere" the result is the text without its quotes.
  // The first SIP value decides: if it has no text the result is empty, and values of other
  // protocols are skipped.
  for (const str& v : m.get_header_values(str("Reason"), str(), ',')) {
    if (!(v.field(0, ';').trim() == "SIP")) continue;
    for (int i = 1; i < v.field_count(';', true); ++i) {
      const str p = v.field(i, ';', false, true).trim();
      if (p.starts_with(str("text="))) return p.substr(5).trim().trim_char('"');
    }
    return str();
  }
  return str();
}

}  // namespace

// Handles the peer's BYE in one or two passes. If statistics have to be fetched, the first pass
// leaves the BYE unanswered in state 2; the second, in that state, skips the fetch and answers.
// The end time and the reason come from the first pass.
void sip::process_remote_bye(connection& leg) {
  if (leg.end_time.zero()) leg.end_time = time_value::now();
  // An id starting with "moh-" names a music on hold call, which is released. Any other id names a
  // second leg, and the link is cut on both sides if that leg points back here.
  if (leg.moh_call_id.starts_with(str("moh-"), true)) {
    release_moh_call_by_sip_call_id(leg.moh_call_id);
    leg.moh_call_id = str();
  } else if (!leg.moh_call_id.empty()) {
    if (connection* other = connections.find_by_sip_call_id(leg.moh_call_id))
      if (other->moh_call_id == leg.sip_call_id) other->moh_call_id = str();
    leg.moh_call_id = str();
  }
  if (leg.stats_state != 2) leg.reason_text = sip_reason_text(leg.message);

  if (leg.rtp_rx_stat.empty() && !leg.dialogless && leg.stats_state != 2) {
    leg.sdr = str(leg.outgoing ? "AN" : "OR");
    if (leg.hold_state != 0) {
      leg.set_hold_state(0);
      leg.apply_hold_state();
    } else {
      const int cseq = leg.rtp.get_stats();
      // Zero means that no request went out, so there is nothing to wait for and the BYE is
      // answered at once.
      if (cseq != 0) {
        // Answered when the statistics come, or without them after a while.
        leg.stats_request = str(cseq, 0);
        leg.stats_state = 2;
        timeout::start(leg.release_timer, __FILE__, __LINE__, __func__, kByeStatsWaitMs, bye_stats_timeout, 0, this,
                       id_arg(leg.id));
        return;
      }
    }
  }
  leg.release_timer.stop();
  leg.stats_state = 1;
  send_ok_bye(leg);
  leg.set_hold_state(0);
  leg.apply_hold_state();
  leg.rtp.set_destination(str());
  leg.codecs = str();
  // Everything the report needs is copied before the leg is marked for deletion. Clearing
  // report_end keeps a further pass from reporting the same end again.
  const str call_id = leg.call_id;
  const bool report = leg.report_end != 0;
  const str code = leg.reason_cause;
  const str reason = leg.reason_text;
  leg.report_end = 0;
  mark_for_deletion(leg, false);
  if (report) gui_disconnected(call_id, code, reason, str(), -1);
}

// Does nothing once the BYE has been answered, because the state is then no longer 2. Otherwise
// that state steers process_remote_bye past the statistics.
void sip::bye_stats_timeout(void* self, void* id) {
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(arg_id(id));
  if (leg == nullptr || leg->stats_state != 2) return;
  SIP_LOG(5, "SIP: no statistics for %s, answering the BYE without them\n", leg->call_id.c_str());
  s->process_remote_bye(*leg);
}

void sip::process_dialog_ack(connection& leg) {
  if (!leg.dialogless) {
    // A body in the ACK is the SDP answer to an offer sent in our 200, as happens when the INVITE
    // had none. The media can be set up just now: the SDP is processed first, then SRTP is reset
    // and the hold state applied.
    if (leg.sent_ok && !leg.message.body.empty()) {
      process_sdp(leg);
      if (leg.srtp) leg.reset_srtp();
      leg.apply_hold_state();
      update_hold_state(leg);
    } else {
      leg.offer_pending = 0;
    }
  }
  leg.invite_completed = 1;
  // The INVITE transaction is over: a later INVITE is a re-INVITE.
  leg.initial_invite = 0;
  leg.dialogless = 0;
}
