// The other parties an incoming request names: whom it called, and who
// diverted it.

#include "core/ip.h"
#include "core/log.h"
#include "core/sip_text.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "sip/sip_interface.h"

bool gui_calls::is_own_host(int identity, const str& host) {
  if (host.equals(settings_.setting(sid::ip_adr)) ||
      host.equals(host_of_host_port(settings_.setting(aid::user_host, identity))))
    return true;
  if (identity < 1 || identity > kIdentities) return false;
  const str entry = services_.sip.registrations[identity - 1].flow_transport + ":" + host;
  for (const str& trusted : services_.sip.registrations[identity - 1].trusted)
    if (trusted.equals(entry, false)) return true;
  return false;
}

void gui_calls::collect_related_contacts(line_status& channel, const str& called, const list<str>& history_info) {
  list<str> addresses;
  if (!called.empty()) {
    str scheme, user, host, port, params, headers;
    parse_sip_url(gui_text::sip_uri_of(called), scheme, user, host, port, params, headers);
    if (!host.empty() && !is_own_host(channel.identity, host)) addresses.push_back(called);
  }
  if (!history_info.empty()) addresses.push_back(history_info.front());
  for (const str& address : addresses) {
    str display, uri, params;
    parse_contact(address, display, uri, params, false);
    list<str> numbers;
    numbers.push_back(uri);
    ContactId id = events.ask(&calls_events::contact_for_numbers, ContactId(), numbers, channel.identity, true);
    if (!id.IsValid()) continue;
    bool known = false;
    for (const ContactId& other : channel.related_contacts) known = known || other == id;
    if (known) continue;
    channel.related_contacts.push_back(id);
    events.raise(&calls_events::remote_party_named, uri, display, id);
    if (log_get_level(LOG_MOD_GUI) >= 9)
      log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Call %d names %s\n", channel.id, address.c_str());
  }
}
