// Provisional responses (1xx) to the requests of a call leg: PRACK,
// remote-party updates, ringback and early media reports.

#include "core/encode.h"
#include "sip/call_events.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/sip.h"

namespace {

str diagnostics_code(const sip_message& m) {
  // The public variant is read only when the first header is absent or empty. From a value such as
  // "1006;reason=x" only "1006" remains.
  str v = m.get_header(str("ms-diagnostics"), str());
  if (v.empty()) v = m.get_header(str("ms-diagnostics-public"), str());
  return v.field(0, ';').trim();
}

str status_words(const sip_message& m) { return str(m.status, 0) + " " + m.reason; }

}  // namespace

void sip::process_provisional(connection& leg) {
  const sip_message& m = leg.message;
  // RFC 3262 asks for a PRACK only when the response requires 100rel; the setting can turn it off
  // altogether.
  if (sip_setting_on(sid::send_prack) && has_option_tag(m.get_header_values(str("Require"), str(), ','), str("100rel")))
    send_prack(leg);
  int flags = 65535;
  // Identities count from 0 but the per-user settings from 1, hence the + 1 for identity 0's
  // entry.
  const str server_type = sip_array_setting(aid::user_server_type, leg.identity + 1);
  if (server_type == "ccm") {
    const str rpid = m.get_header(str("Remote-Party-ID"), str());
    if (!rpid.empty()) {
      events().raise(&call_events::if_remote_party, leg.call_id, rpid, str(), str(), 0, 0, 0, 65535);
      // The header has already told the user interface who the peer is, so the asserted identities
      // and the general update below are skipped.
      return;
    }
  } else if (server_type == "ocs") {
    const str forking = m.get_header(str("Ms-Forking"), str());
    // A response without the header keeps the earlier state; any value other than "Active" clears
    // it.
    if (!forking.empty()) leg.ms_forking_active = forking.trim() == "Active" ? 1 : 0;
    if (m.status == 181) {
      list<str> entries;
      process_history_info(leg, flags, entries);
    }
  }
  // Only answers to the INVITE may change the asserted identities, and an empty one does not erase
  // what an earlier response brought.
  if (m.cseq_method == "INVITE") {
    if (!m.asserted_sip.uri.empty()) leg.asserted_identity = m.asserted_sip;
    if (!m.asserted_tel.uri.empty()) leg.asserted_identity_tel = m.asserted_tel;
  }
  maybe_update_remote_party(leg, flags);
}

void sip::process_100(connection& leg) {
  process_provisional(leg);
  // A late 100 must not set the display back to trying once the call has a definitive answer, and
  // the answer to a PRACK says nothing about the call's progress.
  if (!leg.received_definitive_response && !leg.sent_ok && !(leg.message.cseq_method == "PRACK"))
    gui_ringback(leg.call_id, str("TRYING:") + status_words(leg.message), str(), 0);
}

void sip::process_180(connection& leg) {
  const sip_message& m = leg.message;
  // Code 1006 while service_state is 2 means the hold failed. The service state is cleared and the
  // rejection raised, and the response is not treated as ringing.
  if (leg.service_state == 2 && diagnostics_code(m) == "1006") {
    SIP_LOG(7, "SIP: hold request got no response\n");
    leg.service_state = 0;
    leg.service_cseq = 0;
    events().raise(&call_events::if_hold_reject, leg.call_id, 183);
    return;
  }
  process_provisional(leg);
  const str aoc = m.get_header(str("AOC"), str());
  if (!aoc.empty()) process_aoc(leg, aoc);
  // Once a definitive response has come and the remote SDP is known, a late provisional must not
  // start ringback again.
  if (leg.dialogless || (leg.received_definitive_response && !leg.remote_sdp.absent)) return;

  str info;
  const str call_info = m.get_header(str("Call-Info"), str());
  if (!call_info.empty()) {
    from_to_spec ci(call_info);
    info = ci.get_param(str("icon"));
    // The icon comes either from an "icon" parameter or, when the first parameter has the value
    // "icon" as in ";purpose=icon", from the header's own URI.
    if (info.empty() && call_info.field(1, ';').field(1, '=', true).trim() == "icon")
      info = from_to_spec(call_info.field(0, ';')).uri;
  }
  if (!m.body.empty()) {
    // While forking is active the SDP belongs to one of several branches and is handled apart;
    // otherwise early media is reported only if process_sdp returns 1 in an early dialog.
    if (leg.ms_forking_active) {
      leg.process_forked_early_sdp();
    } else if (process_sdp(leg) == 1 && leg.dialog_state == dialog_phase::early) {
      events().raise(&call_events::if_early_media, leg.call_id);
    }
  } else if (leg.dialog_state == dialog_phase::early && !leg.remote_sdp.absent) {
    if (sip_setting_int(sid::rtp_early_media_ring_fallback, 1000) > 0)
      events().raise(&call_events::ring_or_early_media, leg.call_id, hex_encode(leg.rtp->ssrc));
  }
  if (leg.remote_sdp.absent) {
    // Without remote SDP the phone has to make the tone itself, and only for a 180; a 183 without
    // SDP reports no ringback.
    if (m.status == 180) gui_ringback(leg.call_id, str("LOCAL:") + status_words(m), info, 0);
    return;
  }
  int flags = 0;
  if (leg.srtp) {
    leg.reset_srtp();
    flags = call_security_flags(leg);
  }
  leg.apply_hold_state();
  gui_ringback(leg.call_id, str("REMOTE:") + status_words(m), info, flags);
}

void sip::process_199(connection& leg) {
  process_provisional(leg);
  if (!is_ocs_identity(leg.identity)) return;
  // Another leg with the same Call-ID can still carry the call, so this branch may end. The last
  // leg must live on: it returns to trying and drops the remote tag and route set, ready for a new
  // branch to answer.
  if (connections.count_by_sip_call_id(leg.sip_call_id) >= 2) {
    leg.set_dialog_state(dialog_phase::terminated);
    return;
  }
  leg.set_dialog_state(dialog_phase::trying);
  leg.remote_party.remove_tag(name_coding());
  leg.remote_party.normalize(name_coding());
  leg.reset_route_set();
  str id = leg.call_id;
  // The search starts at 1, and an id with a prefix loses it: "12:7" is reported as "7".
  const int colon = id.find(':', 1);
  if (colon >= 1) id = id.substr(colon + 1);
  events().raise(&call_events::InterfaceCallProgress, id, !(diagnostics_code(leg.message) == "5"));
}
