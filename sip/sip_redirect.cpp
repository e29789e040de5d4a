// Redirections of a call the phone places: a 3xx names the new target, or
// a failure response's Error-Info does. The same leg sends a fresh INVITE.

#include "core/encode.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/sip.h"

namespace {

// Headers a redirecting Contact may not set: they belong to the request
// itself, or would change where and how it travels.
bool core_header(const str& name) {
  static const char* const names[] = {"via",          "v",     "from",          "f",
                                      "to",           "t",     "call-id",       "i",
                                      "cseq",         "contact", "m",           "max-forwards",
                                      "route",        "record-route", "content-length", "l",
                                      "content-type", "c",     "require",       "proxy-require",
                                      "authorization", "proxy-authorization", "expires", "supported", "k"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

bool token_text(const str& t) {
  if (t.empty()) return false;
  for (int i = 0; i < t.length(); ++i) {
    const char c = t[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '!' || c == '%' || c == '*' || c == '_' || c == '+' || c == '`' || c == '\'' ||
                    c == '~';
    if (!ok) return false;
  }
  return true;
}

// The leg starts over as a new initial INVITE to remote_target.
void reset_for_new_invite(connection& leg) {
  leg.route_set.clear();
  leg.route_set_valid = 0;
  leg.route_set_from_response = 0;
  leg.record_routes.clear();
  leg.sip_call_id = str();
  leg.local_party = from_to_spec();
  leg.remote_party = from_to_spec();
  leg.outgoing = 1;
  leg.initial_invite = 1;
}

}  // namespace

void sip::process_302(connection& leg) {
  if (!(leg.message.cseq_method == "INVITE")) return;
  if (leg.message.contact.empty()) {
    process_failure(leg, str("UNREACH"));
    return;
  }
  const from_to_spec& contact = leg.message.contact.front();
  str scheme, user, host, port, params, headers;
  parse_sip_url(contact.uri, scheme, user, host, port, params, headers);
  from_to_spec target;
  str extra;
  if (!headers.empty()) {
    target.uri = make_sip_url(scheme, user, host, port, params, str());
    target.name_addr_form = 1;
    target.normalize(name_coding());
    for (int i = 0;; ++i) {
      const str entry = headers.field(i, '&');
      if (entry.empty()) break;
      const str name = entry.field(0, '=');
      const str value = url_unescape(entry.field(1, '=', true));
      if (!token_text(name) || core_header(name) || value.find_first_of("\r\n") >= 0) {
        SIP_LOG(4, "SIP: header %s of a redirection target ignored\n", name.c_str());
        continue;
      }
      extra += name + ": " + value + "\r\n";
    }
  } else {
    target = contact;
  }
  const str text = target.to_string(name_coding());
  bool loop = leg.redirect_history.count() >= kMaxCallRedirects;
  for (const from_to_spec& seen : leg.redirect_history)
    if (seen.to_string(name_coding()) == text) loop = true;
  if (loop) {
    leg.message.reason = str("Forwarding Loop");
    process_failure(leg, str("UNREACH"));
    return;
  }
  leg.redirect_history.push_back(target);
  leg.remote_target = target;
  leg.extra_headers = extra;
  reset_for_new_invite(leg);
  leg.set_dialog_state(dialog_phase::trying);
  leg.request_vias.clear();
  leg.invite_vias.clear();
  leg.local_cseq = 0;
  leg.remote_cseq = 0;
  leg.invite_cseq = 0;
  leg.sent_invite_cseq = 0;
  leg.error_info_redirected = 0;
  leg.peer_100rel = 0;
  leg.peer_supported_read = 0;
  leg.peer_require_read = 0;
  leg.sent_ok = 0;
  leg.received_definitive_response = 0;
  leg.cancel_pending = 0;
  leg.cancelled = 0;
  leg.reason_cause = str();
  leg.reason_text = str();
  leg.hold_state = 3;
  bump_sdp_version(leg);
  leg.reset_media_negotiation();
  leg.set_dialog_state(dialog_phase::idle);
  send_invite(leg, false, true);
  events().raise(&call_events::if_remote_party, leg.call_id, text, str(), str(), 1, 0, 0, 65535);
}

from_to_spec sip::get_error_info_uri(const sip_message& msg) {
  for (const str& v : msg.get_header_values(str("Error-Info"), str(), ',')) {
    from_to_spec f(v.trim());
    if (f.uri.left(4) == "sip:") return f;
  }
  return from_to_spec();
}

void sip::process_error_info(connection& leg, const from_to_spec& uri) {
  if (leg.error_info_redirected) {
    SIP_LOG(5, "Nested Error-Info %s\n", uri.to_string(name_coding()).c_str());
    return;
  }
  leg.error_info_redirected = 1;
  leg.remote_target = uri;
  reset_for_new_invite(leg);
  leg.set_dialog_state(dialog_phase::trying);
  leg.apply_hold_state();
  bump_sdp_version(leg);
  leg.reset_media_negotiation();
  send_invite(leg, false, false);
}
