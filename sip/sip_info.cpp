// INFO requests inside a call, by their Content-Type: key mappings, the
// parties of a sipfrag, DTMF relay, call-waiting commands of a BroadSoft
// server, charges and uaCSTA requests; and the uaCSTA events the CSTA
// engine produces later, sent as INFOs of their own from a 0 ms timer.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

str before_colon(const str& line) {
  const int colon = line.find(':', 0);
  return (colon < 0 ? line : line.left(colon)).trim();
}

str after_colon(const str& line) {
  const int colon = line.find(':', 0);
  return colon < 0 ? str() : line.substr(colon + 1).trim();
}

// The command of a line: the text before its first blank or colon.
str command_of(const str& line) {
  int end = 0;
  while (end < line.length() && line[end] != ' ' && line[end] != ':') ++end;
  return line.left(end);
}

// Passed a Digest challenge, or came from the identity's own servers while
// the threshold setting does not challenge every request.
bool csta_trusted(sip& s, const sip_message& msg) {
  return msg.authorized != 0 || (s.sip_setting_int(sid::csta_challenge, 0) < 1 && s.csta_from_identity_server(msg));
}

}  // namespace

void sip::process_info(connection& leg) {
  update_remote_party(leg, 0xffff);
  const sip_message& m = leg.message;
  const str type = m.content_type.trim();
  if (type == "application/x-qelt-key-mapping") {
    events().raise(&call_events::if_key_mapping, leg.call_id, m.body);
  } else if (type == "message/sipfrag") {
    process_sipfrag_info(leg);
  } else if (type == "application/dtmf-relay" || type == "application/vnd.etsi.aoc+xml") {
    // DTMF relay plays nothing; a charge was taken before the dispatch.
  } else if (type == "application/broadsoft") {
    process_call_waiting_info(leg);
    return;
  } else if (type == "application/csta+xml") {
    process_csta_info(leg);
    return;
  } else if (!m.body.empty()) {
    send_status_response(leg, str("501 Not Implemented"));
    return;
  }
  send_status_response(leg, str("200 Ok"));
}

void sip::process_sipfrag_info(connection& leg) {
  str body = leg.message.body;
  from_to_spec to, from;
  while (!body.empty()) {
    const str line = body.pop_line();
    if (line.empty()) break;
    const str name = before_colon(line);
    if (name == "To") to = from_to_spec(after_colon(line));
    else if (name == "From") from = from_to_spec(after_colon(line));
  }
  const str to_text = to.to_string(name_coding());
  const str from_text = from.to_string(name_coding());
  if (!to_text.empty()) events().raise(&call_events::if_sipfrag_to, leg.call_id, to_text);
  if (!from_text.empty())
    events().raise(&call_events::if_remote_party, leg.call_id, from_text, str(), str(), 0, 1, 0, 0xffff);
}

void sip::process_call_waiting_info(connection& leg) {
  if (!sip_array_setting_on(aid::user_enable_hookflash, leg.identity + 1)) {
    send_488(leg);
    return;
  }
  str name, number, tone;
  bool good = true;
  str body = leg.message.body;
  while (!body.empty()) {
    const str line = body.pop_line();
    if (line.empty()) break;
    const str command = command_of(line);
    if (command == "play") {
      if (line.field(1, ' ', false, true) == "tone") tone = line.field(2, ' ', false, true);
      else good = false;
    } else if (command == "stop") {
      tone = command;
    } else if (command == "Calling-Name") {
      name = line.field(1, ':', false, true);
    } else if (command == "Calling-Number") {
      number = line.field(1, ':', false, true);
    } else {
      good = false;
    }
  }
  if (!good) {
    send_400(leg);
    return;
  }
  events().raise(&call_events::if_call_waiting_info, name + number, leg.message.call_id, tone);
  send_status_response(leg, str("200 Ok"));
}

// Requests outside the trusted servers are challenged for the identity's
// credentials.
bool sip::admit_csta_request(sip_message& msg) { return csta_trusted(*this, msg) || check_request_authorization(msg); }

// Only a server the identity names counts: without one no source is
// trusted.
bool sip::csta_from_identity_server(const sip_message& msg) {
  const int identity = msg.identity;
  if (identity < 0 || identity > 11) return false;
  const bool named = !registrations[identity].trusted.empty() ||
                     !sip_array_setting(aid::user_host, identity + 1).trim().empty() ||
                     !sip_array_setting(aid::user_outbound, identity + 1).trim().empty();
  return named && is_trusted_source(identity, msg.transport, msg.source, str());
}

str sip::csta_request(connection& leg) {
  sip_message& m = leg.message;
  if (m.identity < 0) m.identity = leg.identity;
  return host().csta_request(m.body, leg.id, csta_trusted(*this, m));
}

// A repeated INFO (same CSeq) gets the stored answer; the engine runs once.
void sip::process_csta_info(connection& leg) {
  const int cseq = static_cast<int>(leg.message.cseq_number.to_unsigned());
  if (cseq != leg.csta_cseq) {
    leg.csta_response = csta_request(leg);
    leg.csta_cseq = cseq;
  }
  SIP_LOG(9, "Responding to uaCSTA request on sip connection %d\n", leg.id);
  send_status_response(leg, str("200 Ok"), leg.csta_response);
}

void sip::SendCstaSipInfo(const str& cid, const str& body) {
  const str name = csta_event_timers.Start(str("SendCstaSipInfo"), 0, SendCstaSipInfoTimer, 0, this, nullptr, true);
  var_set* data = csta_event_timers.GetData(name);
  if (data == nullptr) return;
  data->texts[str("cid")] = cid;
  data->texts[str("body")] = body;
}

void sip::SendCstaSipInfoTimer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* timer = manager->Find(name);
  if (timer == nullptr) return;
  sip& stack = *static_cast<sip*>(timer->data1);
  str cid, body;
  if (var_set* data = manager->GetData(name)) {
    if (const str* v = data->texts.find(str("cid"))) cid = *v;
    if (const str* v = data->texts.find(str("body"))) body = *v;
  }
  connection* leg = stack.connections.find_by_id(cid.to_int(0));
  if (leg == nullptr) {
    SIP_LOG(4, "Was not able to send uaCSTA event, cause connection %s not found.\n", cid.c_str());
    return;
  }
  SIP_LOG(9, "Sending uaCSTA event on sip connection %s.\n", cid.c_str());
  stack.send_info(*leg, str("application/csta+xml"), body);
}
