// Reception of SIP messages: parsing, the checks of a request, the Via
// preparation, and the central processing that routes every message to its
// call leg or to the handlers outside a dialog.

#include <utility>

#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/message.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/message/url.h"
#include "sip/sip.h"

namespace {

bool blank_first(const str& packet) {
  if (packet.empty()) return false;
  char c = packet[0];
  return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

str first_field_trimmed(const str& value, char sep) { return get_nth_param(value, 0, sep).trim(); }

// One conversion of a sender's address, the last input kept with its own
// copy and its result: a call's requests come from one peer.
struct last_conversion {
  str input, result;
  bool valid = false;

  template <typename Convert>
  const str& of(const str& given, Convert convert) {
    if (!valid || !input.equals(given, true)) {
      heap_scope lives_on;  // kept beyond any burst
      input = str(given.data(), given.length());
      result = convert(input);
      valid = true;
    }
    return result;
  }
};

// The text of a sender's address bytes.
const str& sender_address_text(const str& address) {
  static last_conversion last;
  return last.of(address, [](const str& bytes) { return ip_to_text(bytes, false); });
}

// The address bytes of a sender's text.
const str& sender_address(const str& host) {
  static last_conversion last;
  return last.of(host, [](const str& text) { return ip_from_text(text); });
}

bool answer_complete(const sip_message& a) {
  return !a.call_id.empty() && !a.from.uri.empty() && !a.to.uri.empty();
}

}  // namespace

// --- on_packet ----------------------------------------------------------------

void sip::on_packet(const str& given, const str& transport, const str& host, int port) {
  if (receive_observer != nullptr) receive_observer(receive_context, given, transport, host, port);
  if (send_callback == nullptr) {
    SIP_LOG(2, "Send callback not initialized yet. Dropping this packet\n");
    return;
  }
  remove_dirty_host(transport, host, port);  // a host that sends is alive
  if (transport == "udp" && given.trim().empty()) return;  // CR LF keep-alive
  // The text, what its parse makes and what its processing builds (the
  // legs' messages and the answers) mostly go with the transactions, so they
  // come from the zone; what lives on is a small part of it.
  zone_scope burst_memory;
  const str packet(given.data(), given.length());
  sip_framing framing;
  sip_message msg(packet, framing);
  msg.source.address = sender_address(host);
  msg.source.port = port;
  msg.transport = transport;

  if (msg.malformed) {
    if (transport == "udp" && blank_first(packet)) return;
    trace.record(packet, transport, host, port, 1);
    if (msg.is_request) {
      if (!msg.via.empty() && !msg.cseq_number.empty() && !(msg.method == sip_names::ACK))
        send_canned(msg, 400, "Bad Request");
    } else {
      SIP_LOG(4, "sip::on_packet: ignoring malformed resp\n");
    }
    return;
  }
  bool prepare_via = true;
  if (transport == "udp") {
    if (!plainly_whole(framing) &&
        cut_first_message(packet, true, length_header::content_length_or_l).empty()) {
      if (blank_first(packet)) return;
      if (msg.is_request && !(msg.method == sip_names::ACK)) {
        trace.record(packet, transport, host, port, 1);
        send_canned(msg, 400, "Bad Request");
        return;
      }
    }
    trace.record(packet, transport, host, port, 1);
  } else if (transport == "tcp" || transport == "tls") {
    trace.record(packet, transport, host, port, 1);
  } else {
    trace.record(packet, transport, host, port, 1);
    prepare_via = false;
  }
  if (msg.is_request) {
    if (prepare_via) mark_via_received(msg, host, port);
    process_packet(std::move(msg), transport, host, port);
    return;
  }
  if (msg.via.count() != 1) {
    SIP_LOG(3, "Ignored reponse with Via: %s\n", str::join(msg.via, str(", ")).c_str());
    return;
  }
  process_packet(std::move(msg), transport, host, port);
}

// --- Via ------------------------------------------------------------------------

namespace {

// The top Via of a request received from host:port, with the received and
// rport parameters of RFC 3261 18.2.1 and RFC 3581.
str marked_via(const str& given, const str& host, int port) {
  str top = given;
  // "SIP/2.0/UDP sent-by;params"
  int slash = top.find('/', 0);
  if (slash >= 0) slash = top.find('/', slash + 1);
  if (slash < 0) return top;
  str after = top.substr(slash + 1);
  int blank = after.find_first_of(" \t");
  if (blank < 0) return top;
  str token = after.substr(0, blank);
  str rest = after.substr(blank + 1).trim();
  int semi = rest.find(';', 0);
  str sent_by = (semi < 0 ? rest : rest.substr(0, semi)).trim();
  str params = semi < 0 ? str() : rest.substr(semi + 1);
  str via_host = host_of_host_port(sent_by);
  if (!(via_host == host)) {
    top += str(";received=") + host;
    params = params.empty() ? str("received=") + host : params + ";received=" + host;
  }
  // Only an rport parameter changes the rest; without its name no piece
  // can be one.
  if (!params.contains(kRportParameter)) return top;
  static const str kRportValue(";rport=");
  const str port_text(port, 0);
  str rebuilt;
  rebuilt.reserve(8 + token.length() + 1 + sent_by.length() + params.length() + port_text.length() + 16);
  rebuilt.append("SIP/2.0/", 8);
  rebuilt.append(token);
  rebuilt.append(' ');
  rebuilt.append(sent_by);
  bool has_rport = false;
  const int pieces = params.count_char(';') + 1;
  for (int i = 0; i < pieces; ++i) {
    str p = get_nth_param(params, i, ';');
    if (p.trim().empty()) continue;
    if (first_field_trimmed(p, '=') == kRportParameter) {
      has_rport = true;
      rebuilt.append(kRportValue);
      rebuilt.append(port_text);
    } else {
      rebuilt.append(';');
      rebuilt.append(p);
    }
  }
  return has_rport ? rebuilt : top;
}

}  // namespace

void sip::mark_via_received(sip_message& request, const str& host, int port) {
  if (request.via.empty()) return;
  str& top = request.via.front();
  // A transaction's requests (INVITE, CANCEL, ACK) carry one Via: the last
  // one is kept, marked, with its own copies of the texts.
  static str last_via, last_host, last_marked;
  static int last_port = -1;
  if (last_port == port && last_via.equals(top, true) && last_host.equals(host, true)) {
    top = last_marked;
    return;
  }
  heap_scope lives_on;  // kept beyond any burst
  last_via = str(top.data(), top.length());
  last_host = str(host.data(), host.length());
  last_port = port;
  const str marked = marked_via(last_via, last_host, port);
  last_marked = str(marked.data(), marked.length());
  top = last_marked;
}


// --- responses outside a leg --------------------------------------------------

void sip::make_response(sip_message& out, const sip_message& request, int code, const str& reason) {
  sip_message r(0, from_to_spec(request.from.content(name_coding())), from_to_spec(request.to.content(name_coding())),
                request.call_id, request.cseq_number, request.cseq_method);
  r.status = code;
  r.reason = reason;
  r.identity = request.identity;
  r.set_header(str("User-Agent"), str(), get_user_agent());
  if (!request.via.empty()) {
    r.via = request.via;
    add_allow_headers(r);
    add_supported_header(config(), r);
  }
  out = r;
}

void sip::send_canned(const sip_message& request, int code, const char* reason) {
  if (request.is_request && request.method == sip_names::ACK) return;
  sip_message r;
  make_response(r, request, code, str(reason));
  send_packet(r);
}

void sip::send_500(const sip_message& request) {
  if (request.is_request && request.method == sip_names::ACK) return;
  sip_message r;
  make_response(r, request, 500, str("Server Internal Error"));
  r.set_header(str("Retry-After"), str(), str(random_int(0, 9), 0));
  send_packet(r);
}

// --- process_packet -------------------------------------------------------------

void sip::process_packet(const sip_message& given, const str& transport, const str& host, int port) {
  sip_message msg = given;
  process_packet(std::move(msg), transport, host, port);
}

void sip::process_packet(sip_message&& msg, const str& transport, const str& host, int port) {
  if (msg.is_request)
    SIP_LOG(8, "SIP: recv %s (%s: %s) <- %s:%s:%d\n", msg.method.c_str(), msg.cseq_number.c_str(),
            msg.call_id.c_str(), transport.c_str(), host.c_str(), port);
  else
    SIP_LOG(8, "SIP: recv %d %s (%s: %s) <- %s:%s:%d\n", msg.status, msg.cseq_method.c_str(),
            msg.cseq_number.c_str(), msg.call_id.c_str(), transport.c_str(), host.c_str(), port);

  sip_message answer;
  time_value ts;
  if (message_repetition(msg, transport, answer, ts) && !(!msg.is_request && msg.status == 180)) return;

  bool ack_required = false;
  if (msg.is_request) {
    if (!accept_request(msg, transport)) return;
  } else {
    ack_required = acknowledge_invite_response(msg, answer, ts);
    if (take_response_outside_legs(msg, transport, host, port, answer)) return;
  }
  switch (dispatch_to_legs(msg, ack_required)) {
    case legs_result::none:
      break;
    case legs_result::taken:
    case legs_result::answered:
      return;
  }
  if (!msg.is_request) {
    process_response_outside_dialog(msg, transport, host, port);
    return;
  }
  process_request_outside_dialog(msg);
}

// The checks every request passes before it reaches a leg: the version,
// the CSeq method, the registrar filter and loops. False when the request
// was answered (or dropped) here.
bool sip::accept_request(const sip_message& msg, const str& transport) {
  const bool is_ack = msg.method == sip_names::ACK;
  if (!(msg.version == "SIP/2.0")) {
    if (!is_ack) send_canned(msg, 505, "Version Not Supported");
    return false;
  }
  if (!(msg.method == msg.cseq_method)) {
    if (!is_ack) send_canned(msg, 400, "Bad Request");
    return false;
  }
  if (sip_setting_on(sid::filter_registrar)) {
    bool ip_identity = false;
    int identity = identity_from_uri(msg.request_uri, ip_identity);
    // The NOTIFYs of our own subscriptions still reach them after the
    // identity unregistered (its Contact no longer matches).
    if ((identity < 0 || identity > 11) && msg.method == sip_names::NOTIFY)
      identity = subscription_identity(msg.call_id);
    if (identity < 0 || identity > 11) {
      if (msg.method == sip_names::NOTIFY && first_field_trimmed(msg.content_type, ';') == "application/url" &&
          first_field_trimmed(msg.get_header(str("Event"), str("o")), ';') == "ua-profile") {
        process_notify(msg);
      } else if (!is_ack) {
        if (msg.to.tag.empty()) send_canned(msg, 404, "Not found");
        else send_canned(msg, 481, "Call/Transaction Does Not Exist");
      }
      return false;
    }
    if (!is_trusted_source(identity, transport, msg.source, str())) {
      if (!is_ack) send_canned(msg, 403, "Use Proxy");
      return false;
    }
  }
  if (is_looped_request(msg)) {
    if (!is_ack) {
      sip_message r;
      make_response(r, msg, 482, str("Loop Detected"));
      if (r.to.tag.empty()) {
        r.to.tag = random_string(10, false);
        r.to.normalize(name_coding());
      }
      send_packet(r);
    }
    return false;
  }
  return true;
}

// A final response to one of our INVITEs: the ACK of an error goes out
// here; true when a 2xx must be acknowledged by its leg.
bool sip::acknowledge_invite_response(const sip_message& msg, const sip_message& answer, const time_value& ts) {
  if (!(msg.cseq_method == sip_names::INVITE) || msg.fake) return false;
  const long limit = static_cast<long>(get_sip_retry_t1(config())) * get_sip_request_timeout(config());
  const bool alive = ts.zero() || ts.ms_until(time_value::now()) < limit;
  if (msg.status >= 300) {
    if (answer_complete(answer)) {
      if (same_branch(answer, msg) && alive) send_error_ack(msg, answer);
    } else if (connection* leg = connections.find_by_sip_call_id(msg.call_id)) {
      send_error_ack(msg, leg->last_request);
    } else {
      SIP_LOG(4, "SIP: invalid connection for %d/%s \n", msg.status, msg.call_id.c_str());
    }
    return false;
  }
  return msg.status >= 200 && answer_complete(answer) && same_branch(answer, msg) && alive;
}

// Responses whose owner is not a call leg: the identities' registrations,
// the checks of hosts marked unreachable, and challenges to requests sent
// outside a leg. True when one of them took it.
bool sip::take_response_outside_legs(const sip_message& msg, const str& transport, const str& host, int port,
                                     const sip_message& answer) {
  // Responses to REGISTER belong to the identities' registrations, their
  // challenges included.
  if (msg.cseq_method == sip_names::REGISTER && process_register_response(msg, transport, host, port)) return true;
  if (msg.cseq_method == sip_names::OPTIONS && on_dirty_host_check_response(msg.call_id, msg.status, msg.fake != 0))
    return true;
  return (msg.status == 401 || msg.status == 407) && answer_complete(answer) && answer_challenge(msg, answer);
}

void sip::process_request_outside_dialog(sip_message& msg) {
  const str& m = msg.method;
  if (m == sip_names::INVITE) {
    process_invite_outside_dialog(msg);
  } else if (m == sip_names::NOTIFY) {
    process_notify(msg);
  } else if (m == sip_names::SUBSCRIBE) {
    process_subscribe(msg);
  } else if (m == sip_names::OPTIONS) {
    send_ok_options(msg);
  } else if (m == sip_names::MESSAGE || m == sip_names::INFO) {
    process_notify(msg);
  } else if (m == sip_names::REFER) {
    if (!msg.to.tag.empty()) {
      send_canned(msg, 481, "Call Does Not Exist");
      return;
    }
    // A REFER outside a dialog places a call: only for a caller who passes
    // the identity's check.
    bool ip_identity = false;
    int identity = identity_from_uri(msg.request_uri, ip_identity);
    msg.identity = identity >= 0 && identity < 12 ? identity : -1;
    if (!check_request_authorization(msg)) return;
    process_refer_outside_dialog(msg);
  } else if (m == sip_names::ACK) {
    // nothing
  } else if (m == sip_names::CANCEL || m == sip_names::BYE || m == sip_names::PRACK || m == sip_names::UPDATE) {
    send_canned(msg, 481, "Call Leg/Transaction Does Not Exist");
  } else {
    send_canned(msg, 501, "Not Implemented");
  }
}

// A new INVITE: to one of the identities, checked for CSTA and for the
// sessions an IP identity accepts; then a leg of its own.
void sip::process_invite_outside_dialog(sip_message& msg) {
  bool ip_identity = false;
  int identity = identity_from_uri(msg.request_uri, ip_identity);
  if (identity < 0 || identity > 11) {
    if (msg.to.tag.empty()) send_canned(msg, 404, "Not Found");
    else send_canned(msg, 481, "Call/Transaction Does Not Exist");
    return;
  }
  if (first_field_trimmed(msg.content_type, ';') == "application/csta+xml") {
    msg.identity = identity;
    if (!admit_csta_request(msg)) return;
  }
  if (ip_identity) {
    str allowed = sip_setting(sid::sip_ip_dialin_content_types);
    str type = first_field_trimmed(msg.content_type, ';');
    if (allowed.empty()) {
      SIP_LOG(5, "SIP: Denied any sessions to ip identity\n");
      send_canned(msg, 403, "Forbidden");
      return;
    }
    if (!type.empty() && !allowed.contains_field(type, ',')) {
      SIP_LOG(5, "SIP: Denied %s session to ip identity\n", type.c_str());
      send_canned(msg, 403, "Content-Type not allowed");
      return;
    }
  }
  create_incoming_leg(msg, identity);
}

bool sip::answer_challenge(const sip_message& response, const sip_message& answer) {
  for (connection& leg : connections.legs) {
    if (!(leg.sip_call_id == response.call_id)) continue;
    if (!leg.local_party.tag.empty() && !(leg.local_party.tag == response.from.tag)) continue;
    if (!leg.remote_party.tag.empty() && !(leg.remote_party.tag == response.to.tag)) continue;
    if (leg.cancelled && response.cseq_method == sip_names::INVITE) continue;
    int counter = leg.local_cseq;
    if (!try_challenge(response, answer, counter)) break;  // prompt for credentials
    for (connection& other : connections.legs) {
      if (!(other.sip_call_id == response.call_id)) continue;
      if (!other.local_party.tag.empty() && !(other.local_party.tag == response.from.tag)) continue;
      other.local_cseq = counter;
      if (response.cseq_method == sip_names::INVITE) other.sent_invite_cseq = other.local_cseq;
      if (other.service_state != 0) other.service_cseq = other.sent_invite_cseq;
    }
    return true;
  }
  if (response.cseq_method == sip_names::REGISTER) {
    SIP_LOG(5, "Discarding challenge to REGISTER with unknown call id\n");
    return true;
  }
  if (connections.find_by_sip_call_id(response.call_id) == nullptr) {
    int counter = answer.cseq_number.to_int(0);
    if (try_challenge(response, answer, counter)) {
      take_challenged_cseq(response, counter);
      SIP_LOG(4, "Answering Challenge for %s\n", answer.method.c_str());
      return true;
    }
  }
  // Ask the user for credentials of the challenged identity.
  for (const char* name : {"WWW-Authenticate", "Proxy-Authenticate"}) {
    for (const name_value& h : response.get_headers(str(name), str())) {
      str value = h.value.trim();
      if (!value.field(0, ' ').equals(str("Digest"), false)) continue;
      int blank = value.find_first_of(" \t");
      str params = blank < 0 ? str() : value.substr(blank + 1);
      str realm = get_digest_param(params, str("realm"));
      str user = get_digest_param(params, str("username"));
      if (user.empty()) {
        str scheme, u, h2, port, uparams, headers;
        parse_sip_url(response.from.uri, scheme, u, h2, port, uparams, headers);
        user = u;
      }
      if (answer.identity >= 0 && answer.identity < 12 && !registrations[answer.identity].answered) {
        registrations[answer.identity].nr_timer.stop();
        events().raise(&call_events::if_challenge, str(answer.identity, 0), realm, user);
      }
    }
  }
  return false;
}

void sip::create_incoming_leg(sip_message& msg, int identity) {
  connection& leg = connections.add_new();
  leg.call_id = str(--incoming_call_id_counter, 0);
  leg.initial_invite = 1;
  leg.dialogless = 0;
  leg.identity = identity;
  leg.srtp = sip_array_setting_on(aid::user_srtp, identity + 1);
  const int id = leg.id;
  process_dialog_message(leg, msg);
  // A call refused at once (busy, bad request) gets no media ports.
  if (connection* again = connections.find_by_id(id);
      again != nullptr && again->dialog_state < dialog_phase::terminated)
    again->setup_rtp_port();
}

// --- trusted sources --------------------------------------------------------------

bool sip::is_trusted_source(int identity, const str& transport, const host_port& source, const str& expected_host) {
  // TCP and TLS peers get no pass of their own: anyone may open a stream to
  // the phone, so a stream is checked like a datagram.
  if (identity < 0 || identity > 11) return false;
  const str address = sender_address_text(source.address);
  const registration& reg = registrations[identity];
  if (!reg.trusted.empty()) {
    // Entries are "transport:address".
    const int n = transport.length();
    for (const str& t : reg.trusted)
      if (t.length() == n + 1 + address.length() && t[n] == ':' && t.left(n).equals(transport, true) &&
          t.substr(n + 1).equals(address, true))
        return true;
    return false;
  }
  // The registrar and the outbound proxies of the identity.
  list<str> hosts;
  if (!expected_host.empty()) hosts.push_back(expected_host);
  str registrar = host_of_host_port(sip_array_setting(aid::user_host, identity + 1));
  if (!registrar.empty()) hosts.push_back(registrar);
  for (const str& proxy : sip_array_setting(aid::user_outbound, identity + 1).tokenize(str(","), str(" \t"), true)) {
    str hp = proxy;
    int colon = hp.find(str("sip:"), false);
    if (colon == 0) hp = hp.substr(4);
    hp = hp.field(0, ';');
    str h = host_of_host_port(hp);
    if (!h.empty()) hosts.push_back(h);
  }
  if (hosts.empty()) return true;  // nothing to compare with
  for (const str& h : hosts) {
    str literal = h.trim_char('[').trim_char(']');
    if (!is_ipv4_literal(literal) && !has_two_colons(literal)) return true;  // a name: resolved elsewhere
    if (literal.equals(address, true)) return true;
  }
  return false;
}
