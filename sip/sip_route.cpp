// Route sets of dialogs (RFC 3261 12.1, 12.2.1.1) with loose and strict
// routing, and the next hops of requests outside a dialog. A request with
// a route set leaves for its first hop, over that hop's transport.

#include <vector>

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/connection_list.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"

void sip::take_route_set(connection& leg, bool append, bool freeze) {
  if (leg.route_set_frozen) return;
  leg.route_set.clear();
  if (freeze) leg.route_set_frozen = 1;
  const sip_message& m = leg.message;
  for (const from_to_spec& rr : m.record_route) {
    leg.has_record_route = 1;
    if (append) leg.route_set.push_back(rr);
    else leg.route_set.push_front(rr);
  }
  leg.route_set_valid = leg.route_set.empty() ? 0 : 1;
  if (!m.contact.empty()) leg.remote_target = m.contact.front();
  else if (m.is_request || m.status >= 200) SIP_LOG(2, "No contact in route!\n");
}

void sip::set_route_header(connection& leg, sip_message& request) { apply_dialog_route_set(request, leg.route_set); }

void sip::apply_dialog_route_set(sip_message& request, const list<from_to_spec>& route_set) {
  if (route_set.empty()) return;
  str scheme, user, host, port, params, headers;
  parse_sip_url(route_set.front().uri, scheme, user, host, port, params, headers);
  const bool loose = has_uri_param(params, str("lr"));
  std::vector<const from_to_spec*> hops;
  for (const from_to_spec& r : route_set) hops.push_back(&r);
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    if (loose) {
      request.route.push_front(**it);
    } else {
      request.route.push_front(from_to_spec(str("<") + request.request_uri + ">"));
      request.request_uri = (*it)->uri;
    }
  }
  request.route_set_applied = 1;
  // Loose routing sends to the first Route; strict routing has put that
  // hop into the request-URI.
  request.use_request_uri = loose ? 0 : 1;
}

str sip::next_hop_proxy(const sip_message& request, int index) {
  const str emergency = sip_setting(sid::emergency_proxy);
  if (request.method == "INVITE" && !emergency.empty()) {
    url to(request.to.uri);
    to.update();
    if (is_emergency_number(to.user)) return index == 0 ? emergency : str();
  }
  if (request.identity < 0 || request.identity > 11 || index < 0) return str();
  // Entries in order; an empty one ends the list.
  const str& list_text = registrations[request.identity].outbound_proxies;
  int start = 0;
  for (int i = 0; start <= list_text.length(); ++i) {
    int comma = list_text.find(',', start);
    if (comma < 0) comma = list_text.length();
    const str entry = list_text.substr(start, comma - start).trim();
    if (entry.empty()) return str();
    if (i == index) return entry;
    start = comma + 1;
  }
  return str();
}

bool sip::is_emergency_number(const str& number) {
  const str numbers = sip_setting(sid::keyboard_lock_emergency);
  int start = 0;
  while (start < numbers.length()) {
    int blank = numbers.find(' ', start);
    if (blank < 0) blank = numbers.length();
    const str entry = numbers.substr(start, blank - start);
    if (entry.empty()) return false;
    if (entry.equals(number, true)) return true;
    start = blank + 1;
  }
  return false;
}
