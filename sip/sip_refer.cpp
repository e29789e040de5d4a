// Call transfer by REFER: blind transfer of a call, the REFER that asks the
// phone to call a transfer target, its progress NOTIFYs and the answer to
// a REFER from outside any dialog.

#include "core/encode.h"
#include "core/ip.h"
#include "core/text_util.h"
#include "core/uri.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"

namespace {

// A request on the leg's dialog.
sip_message dialog_request(connection& leg, const str& method) {
  ++leg.local_cseq;
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str(leg.local_cseq, 0), method);
  m.request_uri = leg.remote_target.uri;
  return m;
}

// Header fields of a URI from outside that may go into the call to the
// transfer target. None of them can change the dialog or the routing of
// the new request.
bool header_allowed(const str& name) {
  static const char* const allowed[] = {"Replaces", "Subject", "Priority", "Accept-Contact", "Reject-Contact"};
  for (const char* a : allowed)
    if (name == a) return true;
  return false;
}

bool has_line_break(const str& text) { return text.find('\r', 0) >= 0 || text.find('\n', 0) >= 0; }

// RFC 3261 section 20: a URI holding a comma, question mark or semicolon
// is written in angle brackets; the setting decides for the others.
str refer_to_value(const sip& s, const str& uri) {
  const bool needs_brackets = uri.find(';', 0) >= 0 || uri.find(',', 0) >= 0 || uri.find('?', 0) >= 0;
  return needs_brackets || s.sip_setting_on(sid::refer_brackets) ? str("<") + uri + ">" : uri;
}

}  // namespace

void sip::transfer_call(const str& call_id, const str& target) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  str uri;
  if (target.starts_with(str("sip:")) || target.starts_with(str("tel:")) || target.starts_with(str("sips:"))) {
    uri = target;
  } else {
    str display, params;
    parse_contact(target, display, uri, params, false);
    if (!(uri.starts_with(str("sip:")) || uri.starts_with(str("tel:")) || uri.starts_with(str("sips:"))))
      uri = str("sip:") + uri;
  }
  if (leg->cccp) {
    if (!add_to_conference(str("focus:") + call_id)) events().raise(&call_events::if_transfer_done, call_id, 1);
    return;
  }
  leg->refer_to = str("<") + uri + ">";
  send_refer(*leg);
  events().raise(&call_events::if_call_changed, call_id);
}

void sip::send_refer(connection& leg) {
  sip_message m = dialog_request(leg, sip_names::REFER);
  if (leg.route_set_valid) set_route_header(leg, m);
  leg.add_preferred_identity(m);
  if (leg.identity >= 0) m.contact.push_back(make_contact(leg.identity, true, false));
  str display, uri, params;
  parse_contact(leg.refer_to, display, uri, params, false);
  if (queries().take_private_transfer(leg.call_id)) uri.append("?ms-sensitivity=private-no-diversion");
  m.set_header(str("Refer-To"), str("r"), refer_to_value(*this, uri));
  const str user_host = sip_array_setting(aid::user_host, leg.identity + 1);
  m.set_header(str("Referred-By"), str("b"),
               make_sip_url(str("sip"), sip_array_setting(aid::user_name, leg.identity + 1),
                            host_of_host_port(user_host), port_of_host_port(user_host), str(), str()));
  m.set_header(str("User-Agent"), str(), get_user_agent());
  m.identity = leg.identity;
  m.gui_call_id = leg.call_id;
  send_packet(m);
}

void sip::process_refer(connection& leg) {
  if (!leg.dialogless) send_202(leg);
  const sip_message& msg = leg.message;

  // Refer-To: the target without its headers part, which becomes header
  // lines of the call to the target.
  const str refer_to = msg.get_header(str("Refer-To"), str("r"));
  str display, uri, params;
  const bool name_addr = parse_contact(refer_to, display, uri, params, true);
  if (!name_addr) uri = refer_to.trim();
  str scheme, user, host, port, uparams, headers;
  parse_sip_url(uri, scheme, user, host, port, uparams, headers);
  str target;
  if (!uri.empty()) {
    str bare = make_sip_url(scheme, user, host, port, uparams, str());
    from_to_spec t(str("<") + bare + ">");
    if (!display.empty()) {
      t.display = display;
      t.normalize(name_coding());
    }
    target = t.to_string(name_coding());
  }
  str extra;
  for (int i = 0;; ++i) {
    str field = get_query_field(headers, i);
    if (field.empty()) break;
    str name, value;
    if (!field.split_at(str("="), name, value)) continue;
    name = url_unescape(name).trim();
    value = url_unescape(value);
    if (!header_allowed(name) || has_line_break(value)) {
      SIP_LOG(4, "SIP: process_refer: header %s of Refer-To ignored\n", name.c_str());
      continue;
    }
    extra.append(name + ": " + value + "\r\n");
  }

  from_to_spec referred_by(msg.get_header(str("Referred-By"), str("b")));
  if (uri.empty()) SIP_LOG(7, "SIP: process_refer: Refer-To missing\n");
  if (referred_by.uri.empty()) {
    SIP_LOG(9, "SIP: process_refer: Referred-By missing\n");
    referred_by = str("<") + msg.from.uri + ">";
  }
  if (uri.empty()) {
    // A REFER from outside a dialog gets an answer of its own.
    if (leg.dialogless) send_refer_response(leg.call_id, str("400 Bad Request"));
    return;
  }
  if (leg.dialogless) {
    leg.remote_party = msg.from;
    leg.remote_party.remove_tag(name_coding());
    leg.local_party = msg.to;
    leg.sip_call_id = msg.call_id;
    leg.request_uri = msg.request_uri;
    if (!msg.contact.empty()) leg.remote_target = msg.contact.front();
    give_local_tag(leg.local_party, name_coding());
    SIP_LOG(5, "Attempt to initiate a call from the outside to %s\n", target.c_str());
    events().raise(&call_events::if_refer, leg.call_id, leg.request_uri, leg.local_party.to_string(name_coding()),
                   target);
    return;
  }
  start_transfer(leg.call_id, target, referred_by.to_string(name_coding()), extra);
}

void sip::send_refer_notify(const str& call_id, const str& body, const str& state) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr || leg->cccp) return;
  sip_message m = dialog_request(*leg, sip_names::NOTIFY);
  if (leg->route_set_valid) set_route_header(*leg, m);
  leg->add_preferred_identity(m);
  if (leg->identity < 12) m.contact.push_back(make_contact(leg->identity, true, false));
  m.add_header(str("Event"), str("o"), str("refer"));
  m.add_header(str("Subscription-State"), str(), state);
  m.content_type = str("message/sipfrag;version=2.0");
  m.body = body;
  m.identity = leg->identity;
  send_packet(m);
}

void sip::send_refer_response(const str& call_id, const str& status_line) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  sip_message r(0, leg->remote_party, leg->local_party, leg->sip_call_id, str(leg->remote_cseq, 0),
                sip_names::REFER);
  r.status = status_line.field(0, ' ').to_int(0);
  r.reason = status_line.field(1, ' ', true);
  r.via = leg->request_vias;
  r.record_route = leg->record_routes;
  r.contact.push_back(make_contact(leg->identity, true, false));
  send_packet(r);
}
