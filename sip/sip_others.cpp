// NOTIFY, MESSAGE and INFO requests that belong to no call: answered here
// and handed, by Content-Type and Event package, to the subscriptions,
// the event packages, message waiting, the settings and provisioning.
//
// Requests that change the phone (settings, reboot, check-sync, XML
// applications) must carry Digest credentials of the addressed identity,
// or for XML applications come from a host of `mb_trusted_hosts`, or for a
// check-sync without challenge_checksync from a trusted server; the others
// are answered 401 with a challenge.

#include "core/ip.h"
#include "core/message.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

const str kTerminated("terminated");

str first_field(const str& value) { return get_nth_param(value, 0, ';').trim(); }

// The "boundary=" text of a Content-Type up to the next ";", found with
// exact case; empty when there is none.
str boundary_text(const str& content_type) {
  const int at = content_type.find(str("boundary="), true);
  if (at < 0) return str();
  str rest = content_type.substr(at);
  const int semi = rest.find(';', 0);
  return semi < 0 ? rest : rest.left(semi);
}

bool one_of(const str& value, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (value == t) return true;
  return false;
}

// Seconds of a retry-after parameter: 1 when absent or not a number.
int retry_after_seconds(const str& state) {
  const str ra = get_header_param(state, str("retry-after"), ';').trim();
  return ra.is_number() ? ra.to_int(1) : 1;
}

bool trusted_xml_source(const sip& s, const host_port& source) {
  const str host = ip_to_text(source.address, false);
  if (host.empty()) return false;
  for (const str& name : s.sip_setting(sid::mb_trusted_hosts).tokenize(str(" "), str(), true))
    if (name == host) return true;
  return false;
}

}  // namespace

// The values read once from the request.
struct sip::notify_context {
  explicit notify_context(sip_message& request) : m(request) {}
  sip_message& m;
  str event;       // E: the whole Event value
  str package;     // N: its first field, trimmed
  str state;       // SS: the whole Subscription-State value
  str state_word;  // T: its first field, trimmed
  str type;        // C: the Content-Type up to ";", trimmed
  int identity = -1;  // I: -1 when the request-URI names none
  int status = 200;
  str reason = str("Ok");
  bool answer = true;
};

void sip::answer_notify(notify_context& c) {
  if (!c.answer) return;
  sip_message r;
  make_response(r, c.m, c.status, c.reason);
  r.record_route = c.m.record_route;
  if (c.status == 401 || c.status == 407)
    r.set_header(str("WWW-Authenticate"), str(), make_identity_digest_challenge(c.m.identity));
  send_packet(r);
}

namespace {

void set_status(sip::notify_context& c, int status, const char* reason) {
  c.status = status;
  c.reason = str(reason);
}

}  // namespace

void sip::process_notify(const sip_message& msg) {
  sip_message m = msg;
  notify_context c(m);
  c.event = m.get_header(str("Event"), str("o"));
  c.package = c.event.field(0, ';').trim();
  c.state = m.get_header(str("Subscription-State"), str());
  c.state_word = first_field(c.state);
  c.type = first_field(m.content_type);
  c.identity = identity_from_uri(m.request_uri);
  if (c.identity < 0 || c.identity > 11) c.identity = -1;
  if (c.identity >= 0 && (m.identity < 0 || m.identity > 11)) m.identity = c.identity;

  if (m.content_type.trim() == "application/ms-call-park+xml") {
    // Answered 200 whether or not a Parked entry carries its Call-ID: the
    // server only reports the end of a call it parked for the phone.
    process_call_park_notify(m);
    set_status(c, 200, "Ok");
    answer_notify(c);
    return;
  }
  if (sip_setting_on(sid::upd_sip_uri_with_contact_from_notifies) && !m.contact.empty()) {
    for (subscription& s : subscriptions)
      if (s.call_id == m.call_id) s.remote_target = m.contact.front();
  }
  dispatch_notify(c);
  answer_notify(c);
}

void sip::dispatch_notify(notify_context& c) {
  sip_message& m = c.m;
  const bool message = m.method == sip_names::MESSAGE;
  if (message && sip_setting_on(sid::suppress_sip_messages)) return;
  if ((message || m.method == sip_names::NOTIFY) && c.type == "application/xml" && c.event == "qelt-settings") {
    if (!sip_setting_on(sid::allow_sip_settings)) return;
    if (!process_authorization(m)) return set_status(c, 401, "Unauthorized");
    answer_notify(c);
    c.answer = false;
    if (settings* store = config().store()) {
      events().raise(&call_events::set_importing_settings, true);
      store->read_xml_text(m.body, 0);
      events().raise(&call_events::set_importing_settings, false);
      store->notify_identities();
    }
    return;
  }
  const str aoc = m.get_header(str("AOC"), str());
  if (!aoc.empty()) {
    const str call_id = get_header_param(aoc, str("call-id"), ';');
    if (!call_id.empty())
      for (auto it = connections.begin(); it.valid();) {
        connection& leg = *it;
        ++it;
        if (leg.sip_call_id == call_id) process_aoc(leg, aoc);
      }
    return;
  }
  if (c.package == "reboot" && c.identity >= 0) {
    if (sip_setting_on(sid::challenge_reboot) && !process_authorization(m)) return set_status(c, 401, "Unauthorized");
    reboot_request(false, false);
    return;
  }
  if (c.package == "as-feature-event" && c.state.contains(str("active"), true)) {
    // Only the server this phone subscribed to may report feature states.
    if (find_subscription_by_call_id(m.call_id) == subscriptions.end())
      return set_status(c, 481, "Subscription Does Not Exist");
    const str boundary = boundary_text(m.content_type);
    const str delimiter = boundary.empty() ? str() : str("--") + boundary.substr(9).trim_char('"');
    process_as_feature_event_notify(m.call_id, m.from, m.body, c.type, delimiter);
    return;
  }
  if (c.package == "call-info") return process_shared_line_notify(c);
  if (c.package == "line-seize") {
    auto s = find_subscription_by_call_id(m.call_id);
    if (s == subscriptions.end()) return;
    const bool active = c.state_word == "active";
    events().raise(&call_events::if_line_seize, s->name, active);
    if (!active) subscriptions.erase(s);
    return;
  }
  if (c.package == "check-sync") return process_check_sync(c);
  if (c.type == "application/url" || c.package == "ua-profile") {
    if (c.type == "message/external-body") {
      get_mime_part_by_content_id(m.call_id, c.event, m.body);
    } else if (!accept_pnp_notify(m)) {
      set_status(c, 404, "Not Found");
    }
    return;
  }
  dispatch_notify_content(c);
}

void sip::dispatch_notify_content(notify_context& c) {
  sip_message& m = c.m;
  const bool known_identity = c.identity >= 0;
  if (one_of(c.type, {"application/text", "text/plain", "application/xml"})) {
    if (!known_identity || m.method == sip_names::INFO) return set_status(c, 404, "Not Found");
    const str disposition = m.get_header(str("Content-Disposition"), str());
    if (disposition.empty() || first_field(disposition) == "desktop")
      events().raise(&call_events::if_desktop_message, str(c.identity, 0), m.content_type,
                     m.get_header(str("Content-Encoding"), str("e")), m.body, m.from, m.call_id);
    else  // a text message for the identity the To names, from the sender
      events().raise(&call_events::if_mwi_account, m.to.to_string(name_coding()), m.from.uri, m.body);
    return;
  }
  if (one_of(c.type, {"application/ciscoxml", "application/qeltxml"})) {
    if (!known_identity) return set_status(c, 404, "Not Found");
    if (!sip_setting_on(sid::xml_notify)) return set_status(c, 603, "Decline! XML notification events are disabled");
    if (!trusted_xml_source(*this, m.source) && !process_authorization(m)) return set_status(c, 401, "Unauthorized");
    events().raise(&call_events::if_xml_notify, m.body);
    return;
  }
  if (c.type == "application/simple-message-summary" || c.package == "message-summary") {
    if (known_identity)
      events().raise(&call_events::if_message_summary, c.identity, m.from.to_string(name_coding()), m.body);
    bool removed = false;
    if (c.state_word == kTerminated) {
      for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
        if (!(it->event == "message-summary") || !(it->call_id == m.call_id)) continue;
        recreate_subscription(*it);
        subscriptions.erase(it);
        removed = true;
        break;
      }
    }
    if (!known_identity && !removed) set_status(c, 404, "Not Found");
    return;
  }
  if (one_of(c.type, {"application/dialog-info+xml", "application/rlmi+xml", "application/pidf+xml",
                      "application/cpim-pidf+xml", "multipart/related"}))
    return process_event_package_notify(c);
  if (c.type.empty() && c.state_word == kTerminated && c.package == "dialog") return end_list_subscription(c);
  if (c.type == "application/xpidf+xml") {
    if (!known_identity) return set_status(c, 404, "Not Found");
    if (find_subscription_by_call_id(m.call_id) == subscriptions.end())
      set_status(c, 481, "Call Leg/Transaction Does Not Exist");
    return;
  }
  if (c.type == "application/x-buttons") {
    if (!known_identity) return set_status(c, 404, "Not Found");
    // Key records drive calls and URLs: only from the identity's servers or
    // inside one of the phone's subscriptions; anyone else is challenged.
    const bool trusted = find_subscription_by_call_id(m.call_id) != subscriptions.end() ||
                         is_trusted_source(m.identity, m.transport, m.source, str());
    if (!trusted && !process_authorization(m)) return set_status(c, 401, "Unauthorized");
    events().raise(&call_events::if_x_buttons, str(c.identity, 0), m.from.to_string(name_coding()), m.body);
    return;
  }
  if (c.type == "application/im-iscomposing+xml") return set_status(c, 415, "Unsupported Media Type");
  if (c.event.empty() && m.method == sip_names::INFO) return set_status(c, 481, "Call Leg/Transaction Does Not Exist");
  const str raw_package = c.event.field(0, ';');
  if (raw_package == "refer" || raw_package == "presence") return;
  if (c.state_word == kTerminated || c.state_word == "active") {
    auto s = find_subscription_by_call_id(m.call_id);
    if (s == subscriptions.end()) return set_status(c, 481, "Subscription Does Not Exist");
    set_status(c, 200, "OK");
    if (c.state_word == kTerminated) subscriptions.erase(s);
    return;
  }
  set_status(c, 489, "Bad Event");
}

// Shared-line appearance states from the Call-Info values; "*" first.
void sip::process_shared_line_notify(notify_context& c) {
  const str uris = queries().shared_line_uris(c.m.to.uri);
  list<from_to_spec> values;
  for (const str& v : c.m.get_header_values(str("Call-Info"), str(), ',')) values.push_back(from_to_spec(v.trim()));
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (!(it->get_param(str("appearance-index")) == "*")) continue;
    const str state = it->get_param(str("appearance-state"));
    if (!state.empty()) events().raise(&call_events::if_shared_line_state, uris, str("*"), state);
    values.erase(it);
    break;
  }
  for (const from_to_spec& v : values) {
    const str index = v.get_param(str("appearance-index"));
    const str state = v.get_param(str("appearance-state"));
    if (!index.empty() && !state.empty()) events().raise(&call_events::if_shared_line_state, uris, index, state);
  }
  if (c.state_word == kTerminated) {
    auto s = find_subscription_by_call_id(c.m.call_id);
    if (s != subscriptions.end()) subscriptions.erase(s);
  }
}

void sip::process_check_sync(notify_context& c) {
  // With challenge_checksync on only the identity's Digest credentials
  // pass; off, the identity's trusted servers and the server of one of our
  // subscriptions pass too, anyone else is challenged.
  const bool trusted = !sip_setting_on(sid::challenge_checksync) &&
                       (find_subscription_by_call_id(c.m.call_id) != subscriptions.end() ||
                        is_trusted_source(c.m.identity, c.m.transport, c.m.source, str()));
  if (!trusted && !process_authorization(c.m)) return set_status(c, 401, "Unauthorized");
  if (sip_setting_on(sid::tr69_use_acs)) {
    host().send_tr69_connection_request();
    return;
  }
  const str reboot = get_header_param(c.event.field(1, ';', true), str("reboot"), ';').trim();
  if (reboot == "false") events().raise(&call_events::if_check_sync);
  else if (reboot == "reregister-only") register_identities(str(), true, false);
  else reboot_request(false, false);
}

// A final NOTIFY of a subscription that the server ended: made again in a
// new dialog after retry-after seconds, or dropped when we were ending it.
void sip::retry_terminated_subscription(list<subscription>::iterator it, const str& state) {
  if (it->expiry == 0) {
    recreate_subscription(*it);
    subscriptions.erase(it);
    return;
  }
  it->restart = true;
  start_subscription_timer(*it, retry_after_seconds(state));
}

void sip::process_event_package_notify(notify_context& c) {
  sip_message& m = c.m;
  auto s = find_subscription_by_call_id(m.call_id);
  if (s == subscriptions.end()) return set_status(c, 481, "Subscription Does Not Exist");
  if (c.type == "application/dialog-info+xml") {
    if (!handle_dialog_notify(s, m.call_id, m.cseq_number, m, m.body)) {
      c.answer = false;
      return;
    }
  } else if (c.type == "multipart/related") {
    const str boundary = boundary_text(m.content_type);
    if (boundary.empty()) {
      c.answer = false;
      return;
    }
    static const list<str> presence_types{str("application/rlmi+xml"), str("application/pidf+xml"),
                                          str("application/cpim-pidf+xml")};
    static const list<str> dialog_types{str("application/rlmi+xml"), str("application/dialog-info+xml")};
    const bool presence = s->event == "presence";
    const bool dialog = s->event == "dialog";
    str body = m.body;
    str part, type, headers;
    while (!body.empty() && (presence || dialog)) {
      if (!mime_extract_part(part, body, boundary, type, presence ? presence_types : dialog_types, headers)) break;
      if (presence) {
        process_presence_notify(m.call_id, m.from, part, type, headers);
      } else if (!part.empty() && !handle_dialog_notify(s, m.call_id, m.cseq_number, m, part, headers)) {
        c.answer = false;
        return;
      }
    }
    if (presence_search_pending) report_presence_search_results();
  } else {
    process_presence_notify(m.call_id, m.from, m.body, c.type, str());
  }
  if (c.state_word == kTerminated) {
    forget_monitored_entities(*s);
    retry_terminated_subscription(s, c.state);
  }
}

void sip::end_list_subscription(notify_context& c) {
  if (!(first_field(c.m.get_header(str("Require"), str())) == "eventlist")) return;
  for (auto it = subscriptions.begin(); it != subscriptions.end();) {
    if (!(it->call_id == c.m.call_id)) {
      ++it;
      continue;
    }
    auto current = it;
    ++it;
    if (current->expiry == 0) SIP_LOG(8, "sip::process_notify: Subscription terminated due to logout\n");
    retry_terminated_subscription(current, c.state);
  }
}

// The entities a presence search found, as completions for the dialling
// screen: the state's first word, the formatted address and the rest of
// the state in brackets.
void sip::report_presence_search_results() {
  list<str> lines, addresses;
  for (const watched_entity& e : search_results) {
    const str state = presence_state_text(e);
    const str word = state.field(0, ' ');
    str rest = state.field(1, ' ', true);
    if (!rest.empty()) rest = str(" (") + rest + ")";
    const str address = e.name + " <" + (e.preferred_uri.empty() ? e.uri : e.preferred_uri) + ">";
    const str shown = queries().format_remote_identity(address);
    lines.push_back(word.empty() ? shown + rest : word + " " + shown + rest);
    addresses.push_back(address);
  }
  events().raise(&call_events::add_number_guesses, lines, addresses);
  presence_search_pending = 0;
  search_results.clear();
}
