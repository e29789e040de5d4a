// Failure responses (4xx, 5xx, 6xx) to the requests of a call leg: the
// call ends with the reason the GUI shows, or the request is repeated.

#include "core/random.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/sip.h"

namespace {

// The longest session interval a 422 without Min-SE doubles to, in seconds.
constexpr int kMaxSessionExpires = 86400;

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

bool invite_response(const connection& leg) { return leg.message.cseq_method == "INVITE"; }

// The leg's INVITE has not been answered: the failure ends the set-up. The
// dispatcher marks the dialog of a failed set-up terminated before the
// handler runs, so a dialog that was never confirmed counts too.
bool setup_pending(const connection& leg) {
  return leg.dialog_state < dialog_phase::confirmed ||
         (leg.dialog_state == dialog_phase::terminated && leg.connect_time.zero());
}

bool csta_dialog(const connection& leg) { return leg.content_type == "application/csta+xml"; }

str error_info_none(const connection& leg) {
  str v = leg.message.get_header(str("Error-Info"), str()).trim();
  return v == "none" ? v : str();
}

// "1800;refresher=uac" from a number and the old value's parameters.
str with_params(int seconds, const str& old) {
  str out(seconds, 0);
  const int semi = old.find(';');
  if (semi >= 0) {
    str params = old.substr(semi + 1).trim();
    if (!params.empty()) out += str(";") + params;
  }
  return out;
}

}  // namespace

void sip::process_failure(connection& leg, const str& token) {
  const sip_message& m = leg.message;
  if (invite_response(leg)) {
    // The failed offer's answer may have changed the table: back to the offer's.
    if (!leg.codec_map.empty()) leg.rtp.set_payload_formats(leg.codec_map);
    int same = 0;
    for (const connection& c : connections.legs)
      if (c.sip_call_id == leg.sip_call_id) ++same;
    if (setup_pending(leg) || leg.refresher_local || (same == 1 && leg.dialog_state == dialog_phase::terminated)) {
      const str info = error_info_none(leg);
      const bool network_busy = leg.warning_code == 370 || leg.warning_code == 371;
      const str text = network_busy ? get_text_by_key(config().store(), str("network_busy")) : m.reason;
      if (token == "UNREACH" || token == "FORBIDDEN") gui_unreach(leg.call_id, text, info);
      else if (token == "BUSY") gui_busy(leg.call_id, text, info);
      else if (token == "INCOMPLETE") gui_unreach(leg.call_id, str("INCOMPLETE"), str("none"));
      if (leg.cccp) leave_conference(leg.call_id);
      mark_for_deletion(leg, false);
    }
    return;
  }
  if (m.cseq_method == "REFER" && !leg.refer_to.empty()) {
    SIP_LOG(2, "SIP: Transfer (%s) failed\n", leg.call_id.c_str());
    events().raise(&call_events::if_transfer_done, leg.call_id,
                   sip_setting_on(sid::sip_reconnect_on_rejected_refer) ? 1 : 0);
  }
}

void sip::process_404(connection& leg) {
  // Whatever the state of its INVITE, the call ends: the dialog may be
  // marked terminated already, and the dialog is gone for the peer too
  // (RFC 5057, 404 ends the dialog usage).
  if (!invite_response(leg)) return;
  gui_unreach(leg.call_id, leg.message.reason, error_info_none(leg));
  mark_for_deletion(leg, false);
}

void sip::process_4xx_session_refresh_failure(connection& leg, const str& token) {
  if (invite_response(leg) && leg.refresher_local && !setup_pending(leg) && !leg.timer.running()) {
    leg.refresher_local = 0;
    timeout::start(leg.timer, __FILE__, __LINE__, __func__, 1000, clear_connection, 0, this, id_arg(leg.id));
    return;
  }
  // A time-out of a re-INVITE or BYE ends the dialog.
  const str& method = leg.message.cseq_method;
  if (!setup_pending(leg) && (method == "INVITE" || method == "BYE")) {
    process_481(leg);
    return;
  }
  process_failure(leg, token);
}

void sip::process_481(connection& leg) {
  const str& method = leg.message.cseq_method;
  if (setup_pending(leg) || !(method == "INVITE" || method == "BYE")) {
    process_failure(leg, str("UNREACH"));
    return;
  }
  // The peer no longer knows the dialog: the call is over.
  SIP_LOG(5, "SIP: dialog %s/%d ended by %d to %s\n", leg.call_id.c_str(), leg.id, leg.message.status,
          method.c_str());
  const str call_id = leg.call_id;
  const str code(leg.message.status, 0);
  const str reason = leg.message.reason;
  const bool was_bye = method == "BYE";
  mark_for_deletion(leg, false);
  if (!was_bye) gui_disconnected(call_id, code, reason, str(), -1);
}

// A CTI application that no longer answers on its uaCSTA dialog, or no
// longer knows it, has gone: the dialog ends, and with it the monitors
// started on it.
void sip::end_csta_dialog(connection& leg) {
  if (leg.deleting) return;
  SIP_LOG(5, "SIP: uaCSTA dialog %s/%d ended by %d to %s\n", leg.call_id.c_str(), leg.id, leg.message.status,
          leg.message.cseq_method.c_str());
  const bool known = leg.message.status != 481;
  mark_for_deletion(leg, false);
  // The BYE is tried once more even where the requests before it failed.
  if (known) send_bye(leg, str(), 0, true);
}

void sip::process_422(connection& leg) {
  if (!invite_response(leg)) return;
  const str min_se = leg.message.get_header(str("Min-SE"), str()).trim();
  const str value = min_se.field(0, ';').trim();
  const str old = leg.session_expires_text.empty() ? str(leg.session_expires, 0) : leg.session_expires_text;
  const int current = old.field(0, ';').trim().to_int(0);
  if (!value.empty() && value.is_number()) {
    const int v = value.to_int(0);
    if (leg.min_se < v) leg.min_se = v;
    // The INVITE is only repeated with a longer interval than it had: a
    // peer that asks for no more than that would refuse it again.
    if (current >= leg.min_se) {
      process_failure(leg, str("UNREACH"));
      return;
    }
    leg.session_expires_text = with_params(leg.min_se, old);
    leg.session_expires = leg.min_se;
  } else {
    // No usable Min-SE: the interval doubles, up to a day.
    if (current <= 0 || current > kMaxSessionExpires / 2) {
      process_failure(leg, str("UNREACH"));
      return;
    }
    leg.session_interval *= 2;
    leg.session_expires_text = with_params(current * 2, old);
    leg.session_expires = current * 2;
  }
  leg.remote_party = from_to_spec();
  leg.reset_route_set();
  leg.set_dialog_state(dialog_phase::idle);
  send_invite(leg, false, true);
}

void sip::process_491(connection& leg) {
  leg.offer_pending = 0;
  // A call being set up is not repeated, and would wait for ever: it ends.
  if (invite_response(leg) && setup_pending(leg)) {
    process_failure(leg, str("UNREACH"));
    return;
  }
  const int t1 = get_sip_retry_t1(config());
  if (leg.deleting || leg.retry_offset >= 6 * t1 || leg.dialog_state != dialog_phase::confirmed) return;
  const int low = leg.retry_offset + (leg.outgoing ? 2100 : 200);
  const int high = leg.retry_offset + (leg.outgoing ? 4000 : 2000);
  const int delay = random_int(low, high);
  SIP_LOG(7, "SIP: Dialog %s/%d repeat request in %d ms, offset %d\n", leg.call_id.c_str(), leg.id, delay,
          leg.retry_offset);
  timeout::start(leg.timer, __FILE__, __LINE__, __func__, delay, repeat_request_after_491, 0, this, id_arg(leg.id));
  leg.retry_offset += t1;
}

void sip::process_500(connection& leg) {
  if (leg.content_type.equals(str("application/ms-call-park+xml"))) process_park_failure(leg);
  else process_failure(leg, str("UNREACH"));
}

str sip::park_failure_text(const sip_message& response) const {
  str diagnostics = response.get_header(str("ms-diagnostics"), str()).trim();
  if (diagnostics.empty()) diagnostics = response.get_header(str("ms-diagnostics-public"), str()).trim();
  const str code = diagnostics.field(0, ';').trim();
  str reason = get_header_param(diagnostics, str("reason"), ';');
  if (reason.length() >= 2 && reason[0] == '"' && reason[reason.length() - 1] == '"')
    reason = reason.substr(1, reason.length() - 2);
  if (!(code == "35002") && !reason.empty()) return reason;
  return get_text_by_key(config().store(), str("park_failed_reason"));
}

void sip::process_park_failure(connection& leg) {
  gui_show_message(get_text_by_key(config().store(), str("call_park_failed")), park_failure_text(leg.message),
                   3000);
}

void sip::process_warning_code(connection& leg) {
  const str warning = leg.message.get_header(str("Warning"), str()).trim();
  if (warning.empty()) return;
  const str first = warning.field(0, ' ');
  int n = 0;
  for (int i = 0; i < first.length() && first[i] >= '0' && first[i] <= '9'; ++i) n = n * 10 + (first[i] - '0');
  leg.warning_code = n;
}

void sip::process_failure_response(int handler, connection& leg) {
  // A request of the phone on a uaCSTA dialog that timed out (the made-up
  // answer of the transport) or that the peer no longer knows.
  if (csta_dialog(leg) && !setup_pending(leg) && !(leg.message.cseq_method == "BYE") &&
      (leg.message.fake || handler == 408 || handler == 481)) {
    end_csta_dialog(leg);
    return;
  }
  switch (handler) {
    case 403: process_failure(leg, str("FORBIDDEN")); break;
    case 404: process_404(leg); break;
    case 408: process_4xx_session_refresh_failure(leg, str("UNREACH")); break;
    case 422: process_422(leg); break;
    case 481: process_481(leg); break;
    case 484: process_failure(leg, str(sip_setting_on(sid::overlap_dialing) ? "INCOMPLETE" : "UNREACH")); break;
    case 486: process_failure(leg, str("BUSY")); break;
    case 488:
    case 503:
      process_warning_code(leg);
      process_failure(leg, str("UNREACH"));
      break;
    case 491: process_491(leg); break;
    default:
      if (handler >= 500 && handler <= 599) {
        process_500(leg);
        break;
      }
      if (handler >= 400 && handler <= 699) process_failure(leg, str("UNREACH"));
      break;
  }
}
