// The smaller requests built outside a call: number guessing and the
// proxy-config PUBLISH with their answers, key events as MESSAGE, the
// message-summary subscription, the end of the established subscriptions
// before a reboot or an unregistration, and the location part of an
// emergency INVITE.

#include "core/uri.h"
#include "emergency/emergency_calls.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

constexpr int kMaxGuessLines = 100;

// The identity index of a decimal text; -1 outside 0..11.
int identity_of(const str& text) {
  if (!text.trim().is_number()) return -1;
  const int i = text.to_int(-1);
  return i >= 0 && i < 12 ? i : -1;
}

// The identity's address from its settings: display name and
// sip:user@host[:port], without a tag.
from_to_spec identity_address(const sip& s, int identity) {
  const str host_port = s.sip_array_setting(aid::user_host, identity + 1);
  from_to_spec a;
  a.display = s.sip_array_setting(aid::user_realname, identity + 1);
  a.uri = make_sip_url(str("sip"), s.sip_array_setting(aid::user_name, identity + 1), host_of_host_port(host_port),
                       port_of_host_port(host_port), str(), str());
  a.normalize(s.name_coding());
  return a;
}

}  // namespace

sip_message sip::identity_request(int identity, const str& method, const str& call_id, const from_to_spec& to) {
  from_to_spec from = identity_address(*this, identity);
  give_local_tag(from, name_coding());
  sip_message m(1, from, to, call_id, str("1"), method);
  m.request_uri = identity_address(*this, identity).uri;
  m.identity = identity;
  return m;
}

void sip::send_number_guessing_publish(const str& identity_text, const str& digits) {
  const int i = identity_of(identity_text);
  if (i < 0) return;
  registration& r = registrations[i];
  r.number_guessing_call_id = make_unique_id();
  sip_message m = identity_request(i, sip_names::PUBLISH, r.number_guessing_call_id, identity_address(*this, i));
  m.set_header(str("Event"), str("o"), str("number-guessing"));
  m.content_type = str("application/text");
  m.body = str("Number: ") + digits + "\r\nMax-Hits: 3\r\n";
  send_packet(m);
}

void sip::process_number_guessing_response(const sip_message& response) {
  if (response.status >= 300) {
    events().raise(&call_events::if_number_guess, str());
    return;
  }
  if (response.status < 200) return;
  list<str> lines;
  str body = response.body;
  while (!body.empty() && lines.count() < kMaxGuessLines) {
    const str line = body.pop_line();
    if (line.empty()) break;
    lines.push_back(line);
  }
  events().raise(&call_events::add_number_guesses, lines, lines);
}

void sip::send_proxy_config_publish(const str& identity_text) {
  if (!sip_setting_on(sid::use_proxy_number_guessing)) return;
  const int i = identity_of(identity_text);
  if (i < 0) return;
  registration& r = registrations[i];
  r.proxy_config_call_id = make_unique_id();
  sip_message m = identity_request(i, sip_names::PUBLISH, r.proxy_config_call_id, identity_address(*this, i));
  m.set_header(str("Event"), str("o"), str("proxy-config"));
  m.content_type = str("application/text");
  send_packet(m);
}

void sip::process_application_server_header(const sip_message& response) {
  if (response.status >= 300) {
    events().raise(&call_events::if_proxy_config, str());
    return;
  }
  if (response.status < 200) return;
  events().raise(&call_events::if_proxy_config, str::header_value(response.body, str("X-Qelt-Application-Server")));
}

void sip::send_buttons_message(const str& identity_text, const str& target_user, const str& body) {
  const int i = identity_of(identity_text);
  if (i < 0) return;
  registration& r = registrations[i];
  if (r.number_guessing_call_id.empty()) r.number_guessing_call_id = make_unique_id();
  from_to_spec to = identity_address(*this, i);
  if (!target_user.empty()) {
    const str host_port = sip_array_setting(aid::user_host, i + 1);
    to = from_to_spec();
    to.uri = make_sip_url(str("sip"), target_user, host_of_host_port(host_port), port_of_host_port(host_port), str(),
                          str());
    to.normalize(name_coding());
  }
  sip_message m = identity_request(i, sip_names::MESSAGE, r.number_guessing_call_id, to);
  m.content_type = str("application/x-buttons");
  m.body = body;
  send_packet(m);
}

void sip::subscribe_message_summary(int identity, const str& name, const str& uri) {
  if (uri.empty() || identity < 0 || identity > 11) return;
  const str contact = str("<") + uri + ">";
  subscription& s = new_subscription(identity, str("message-summary"), from_to_spec(contact),
                                     sip_array_setting(aid::user_subscription_expiry, identity + 1).to_int(3600));
  s.name = name;
  s.key = SubscriptionConfig(identity + 1, str("message-summary"), contact, list<str>(), contact);
  s.accept = str("application/simple-message-summary");
  s.persistent = true;
  if (registrations[identity].registered) send_subscribe(s, s.expiry);
}

void sip::end_subscriptions() {
  for (subscription& s : subscriptions)
    if (!s.call_id.empty() && s.established) send_subscribe(s, 0);
}

void sip::end_identity_subscriptions(int identity) {
  for (subscription& s : subscriptions)
    if (s.identity == identity && !s.call_id.empty() && s.established) send_subscribe(s, 0);
}

str sip::location_body_part(int, const str& entity, const str& content_id, bool with_headers) {
  const str document = host().emergency_location(entity);
  if (document.empty() || !with_headers) return document;
  return str("Content-Type: application/pidf+xml\r\nContent-Transfer-Encoding: 7bit\r\nContent-ID: <") + content_id +
         ">\r\nContent-Disposition: render; handling=optional\r\n\r\n" + document;
}
