// The "as-feature-event" package: do-not-disturb, call forwarding and the
// ACD agent state kept in step with the server. The phone's changes go
// out as ECMA-323 requests in the bodies of SUBSCRIBEs on the identity's
// feature-event subscription; the server's NOTIFYs carry the events that
// are written into the settings (with applying_server_state set, so that
// the settings' side effects send nothing back).

#include <cstring>

#include "models/presence.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/event_packages.h"
#include "sip/sip.h"
#include "sip/sip_core.h"
#include "sip/sip_host.h"
#include "xml/xml_tree.h"

namespace {

const str kEvent("as-feature-event");
const str kContentType("application/x-as-feature-event+xml");
const char kXmlHeader[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const char kCstaNamespace[] = "http://www.ecma-international.org/standards/ecma-323/csta/ed3";
constexpr int kExpiry = 3600;
constexpr int kCommonRingbackCycleMs = 5000;

str csta_start(const char* element) { return str(kXmlHeader) + "<" + element + " xmlns=\"" + kCstaNamespace + "\">"; }

int active_line_identity(const sip& s) { return s.sip_setting(sid::active_line).to_int(0) - 1; }

bool active_line_is_broadsoft(const sip& s) {
  const int n = s.sip_setting(sid::active_line).to_int(0);
  return s.sip_array_setting(aid::user_server_type, n).equals(str("broadsoft"));
}

// The ring-back cycle of the configured tone scheme; 0 for a scheme the
// tone table does not know.
int ringback_cycle_ms(const sip& s, call_queries& queries) {
  return queries.ringback_cycle_ms(s.sip_setting(sid::tone_scheme));
}

str ring_count_text(const sip& s, const str& ring_seconds, call_queries& queries) {
  if (ring_seconds.empty()) return str("5");
  const int cycle = ringback_cycle_ms(s, queries);
  if (cycle <= 0) return str();  // no cycle to count rings by: the server's own count
  const int seconds = ring_seconds.to_int(0);
  int t = ((seconds + cycle / 1000) * 1000) / cycle;
  if (active_line_is_broadsoft(s)) {
    if (t < 2) t = 2;
    else if (t > 20) t = 5;
  } else if (t < 0) {
    t = 1;
  }
  return str(t, 0);
}

// The inner text of the first child of that name.
str child_text(const xml_tree& tree, const char* name) { return tree.GetChild(str(name)).GetText().trim(); }

// The text from the start tag through the closing tag, parsed; false when
// the start tag is missing or comes after the end.
bool cut_event(const str& part, const char* start_tag, const char* end_tag, xml_tree& out) {
  const int end = part.find(str(end_tag), true);
  const int start = part.find(str(start_tag), true);
  if (start < 0 || start >= end) return false;
  const int stop = end + static_cast<int>(strlen(end_tag));
  out = xml_tree(part.substr(start, stop - start), false);
  return true;
}

struct agent_event {
  const char* end_tag;
  int state;
  const char* log_text;
};
const agent_event kAgentEvents[] = {
    {"</AgentLoggedOnEvent>", 0, "Agent logged on.\n"},
    {"</AgentLoggedOffEvent>", 1, "Call Agent logged off.\n"},
    {"</AgentNotReadyEvent>", 3, "Call Agent not ready.\n"},
    {"</AgentReadyEvent>", 2, "Call Agent ready.\n"},
    {"</AgentWorkingAfterCallEvent>", 4, "Call Agent working after call.\n"},
};

}  // namespace

bool dfks_enabled(const sip_config& config, int identity) {
  if (identity < 0 || identity > 11) return false;
  return config.array_setting_on(aid::dfks, identity + 1);
}

// identity -1: the first one of whatever identity.
list<subscription>::iterator sip::find_feature_event_subscription(int identity) {
  auto it = subscriptions.begin();
  while (it != subscriptions.end() && !(it->event == kEvent && (identity < 0 || it->identity == identity))) ++it;
  return it;
}

subscription& sip::create_feature_event_subscription(int identity, const from_to_spec& address) {
  subscription& s = new_subscription(identity, kEvent, address, kExpiry);
  s.content_type = kContentType;
  SIP_LOG(6, "Created as-feature-event subscription\n");
  return s;
}

void sip::subscribe_as_feature_event(int identity, const from_to_spec& address, bool subscribe) {
  if (!dfks_enabled(config(), identity)) return;
  auto it = find_feature_event_subscription(identity);
  if (!subscribe) {
    if (it == subscriptions.end()) return;
    send_subscribe(*it, 0);
    subscriptions.erase(it);
    SIP_LOG(6, "Unsubscribed from as-feature-event.\n");
    return;
  }
  subscription& s = it == subscriptions.end() ? create_feature_event_subscription(identity, address) : *it;
  send_subscribe(s, s.expiry);
}

bool sip::subscribe_as_feature_event_active_line() {
  const int identity = active_line_identity(*this);
  if (!dfks_enabled(config(), identity)) return false;
  subscription& s = create_feature_event_subscription(identity, get_identity_uri(identity, false));
  send_subscribe(s, s.expiry);
  return true;
}

// The subscription a request goes on: the identity's own (any identity's
// for -1), else a new one of the active line. Null when there is none to
// be had.
subscription* sip::feature_event_subscription_for(int identity) {
  auto it = find_feature_event_subscription(identity);
  if (it != subscriptions.end()) return &*it;
  if (!subscribe_as_feature_event_active_line()) return nullptr;
  return &subscriptions.front();
}

void sip::send_feature_event_request(subscription& s, const str& body) {
  s.body = body;
  send_subscribe(s, s.expiry);
}

void sip::set_do_not_disturb_csta(bool on, int identity) {
  if (!dfks_enabled(config(), identity) || sip_setting_on(sid::no_dnd)) return;
  subscription* s = feature_event_subscription_for(identity);
  if (s == nullptr) return;
  send_feature_event_request(*s, csta_start("SetDoNotDisturb") + "<doNotDisturbOn>" + (on ? "true" : "false") +
                                     "</doNotDisturbOn></SetDoNotDisturb>");
}

void sip::set_agent_state_csta(const str& state) {
  subscription* s = feature_event_subscription_for(-1);
  if (s == nullptr) return;
  SIP_LOG(6, "Send as-feature-event agent state: %s\n", state.c_str());
  send_feature_event_request(*s, csta_start("SetAgentState") + "<requestedAgentState>" + state +
                                     "</requestedAgentState></SetAgentState>");
}

void sip::set_forwarding_csta(const str& type, const str& number, bool activate, const str& ring_seconds) {
  subscription* s = feature_event_subscription_for(-1);
  if (s == nullptr) {
    SIP_LOG(2, "Could not send subscribe (dfks)!\n");
    return;
  }
  str body = csta_start("SetForwarding") + "<device></device><forwardingType>" + type +
             "</forwardingType><activateForward>" + (activate ? "true" : "false") + "</activateForward><forwardDN>" +
             number + "</forwardDN>";
  if (type == "forwardNoAns")
    body += str("<ringCount>") + ring_count_text(*this, ring_seconds, queries()) + "</ringCount>";
  body += "</SetForwarding>";
  send_feature_event_request(*s, body);
}

// Taken only by a 200: any other final answer, a 202 among them (the
// request may still be refused), marks the requests as refused.
void sip::on_as_feature_event_response(const sip_message& response) {
  if (response.status < 200) return;
  events().raise(&call_events::set_feature_event_refused, response.status > 200);
}

// --- the server's events ---------------------------------------------------------

void sip::write_server_state(int id, int index, const str& value) {
  settings* store = config().store();
  if (store == nullptr) return;
  applying_server_state = true;
  if (index > 0) store->set_array_value(id, index, value);
  else store->set_value(id, value);
  applying_server_state = false;
}

void sip::apply_dnd_event(const str& part, int identity_number) {
  xml_tree event;
  if (!cut_event(part, "<DoNotDisturbEvent", "</DoNotDisturbEvent>", event)) {
    SIP_LOG(9, "Could not extract DoNotDisturbEvent.\n");
    return;
  }
  const str on = child_text(event, "doNotDisturbOn");
  str state;
  if (on == "true") {
    SIP_LOG(6, "SIP: Switch on DND\n");
    state = str("on");
  } else if (on == "false") {
    SIP_LOG(6, "SIP: Switch off DND\n");
    state = str("off");
  } else {
    SIP_LOG(9, "Could not extract doNotDisturbOn value.\n");
    return;
  }
  if (identity_number >= 1 && identity_number <= 12) write_server_state(aid::dnd_mode, identity_number, state);
}

void sip::apply_forwarding_event(const str& part, int identity_number) {
  xml_tree event;
  if (!cut_event(part, "<ForwardingEvent", "</ForwardingEvent>", event)) {
    SIP_LOG(9, "Could not extract Forwarding Event.\n");
    return;
  }
  const str type = child_text(event, "forwardingType");
  const str status = child_text(event, "forwardStatus");
  const str to = child_text(event, "forwardTo");
  const str rings = child_text(event, "ringCount");
  SIP_LOG(6, "SIP: Forward Type: %s, Status : %s, To: %s\n", type.c_str(), status.c_str(), to.c_str());
  str state;
  if (status == "true") state = str("on");
  else if (status == "false") state = str("off");
  else return;
  struct target {
    const char* type;
    int using_server, server_state, server_number, phone_state, phone_number;
  };
  static const target kTargets[] = {
      {"forwardBusy", aid::using_server_managed_fwd_busy, aid::server_managed_fwd_busy_state,
       aid::server_managed_fwd_busy_nr, sid::redirect_on_busy, sid::redirect_busy_number},
      {"forwardImmediate", aid::using_server_managed_fwd_all, aid::server_managed_fwd_all_state,
       aid::server_managed_fwd_all_nr, sid::redirect_allways, sid::redirect_number},
      {"forwardNoAns", aid::using_server_managed_fwd_time, aid::server_managed_fwd_time_state,
       aid::server_managed_fwd_time_nr, sid::redirect_on_timeout, sid::redirect_time_number},
  };
  const bool valid = identity_number >= 1 && identity_number <= 12;
  for (const target& t : kTargets) {
    if (!(type == t.type)) continue;
    const bool server_managed = valid && sip_array_setting_on(t.using_server, identity_number);
    if (server_managed) {
      write_server_state(t.server_state, identity_number, state);
      write_server_state(t.server_number, identity_number, to);
    } else {
      write_server_state(t.phone_state, 0, state);
      write_server_state(t.phone_number, 0, to);
    }
    if (t.using_server == aid::using_server_managed_fwd_time) apply_ring_count(rings, identity_number);
    return;
  }
}

// A no-answer ring count from the server: the delay follows it unless it
// already lies within those rings.
void sip::apply_ring_count(const str& rings, int identity_number) {
  const int count = rings.to_int(0);
  if (rings.empty() || count <= 0) return;
  // A scheme the table does not know counts as the common 5 s cycle, so
  // that the delay stays some seconds per ring.
  const int known = ringback_cycle_ms(*this, queries());
  const int cycle = known > 0 ? known : kCommonRingbackCycleMs;
  write_server_state(sid::ring_count, 0, str(count, 0));
  const int current = queries().redirect_timeout_seconds(identity_number);
  const int whole = cycle / 1000;
  const int delay = count * cycle / 1000;
  if (current <= 0 && active_line_is_broadsoft(*this)) return;
  if (current >= (count - 1) * whole && current <= count * whole) return;
  const bool valid = identity_number >= 1 && identity_number <= 12;
  if (valid && sip_array_setting_on(aid::using_server_managed_fwd_time, identity_number))
    write_server_state(aid::server_managed_fwd_time_secs, identity_number, str(delay, 0));
  else
    write_server_state(sid::redirect_time, 0, str(delay, 0));
}

void sip::process_as_feature_event_notify(const str& call_id, const from_to_spec& from, const str& body,
                                          const str&, const str& delimiter) {
  const xml_tree document(body, true);
  if (!body.equals(last_feature_event_body)) {
    last_feature_event_body = body;
    events().raise(&call_events::if_fkey_notify, document, str());
  }
  list<str> parts;
  if (delimiter.empty() || body.find(delimiter, true) < 0) {
    parts.push_back(body);
  } else {
    str rest = body.substr(body.find(delimiter, true) + delimiter.length());
    for (int at = rest.find(delimiter, true); at >= 0; at = rest.find(delimiter, true)) {
      parts.push_back(rest.left(at));
      rest = rest.substr(at + delimiter.length());
    }
  }
  int identity_number = 0;
  auto s = find_subscription_by_call_id(call_id);
  if (s != subscriptions.end() && s->identity != -1) identity_number = s->identity + 1;
  else identity_number = queries().identity_for_address(from.uri, false);

  const bool no_dnd = sip_setting_on(sid::no_dnd);
  for (const str& part : parts) {
    if (part.find(str("</DoNotDisturbEvent>"), true) >= 0) {
      if (!no_dnd) apply_dnd_event(part, identity_number);
      continue;
    }
    bool agent = false;
    for (const agent_event& a : kAgentEvents) {
      if (part.find(str(a.end_tag), true) < 0) continue;
      SIP_LOG(6, "%s", a.log_text);
      host().set_agent_state(a.state);
      agent = true;
      break;
    }
    if (agent) continue;
    if (part.find(str("</ForwardingEvent>"), true) >= 0 && !no_dnd) apply_forwarding_event(part, identity_number);
  }
}
