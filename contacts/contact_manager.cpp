#include "contacts/contact_manager.h"

#include "core/clock.h"
#include "core/sip_text.h"

// Read from the program's one clock, so that tests can step it.
ContactTime contact_time_now() {
  int64_t ms = clock_now_ms();
  return ContactTime{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000 * 1000)};
}

int64_t contact_age_seconds(const ContactTime& then) {
  ContactTime now = contact_time_now();
  int64_t us = (static_cast<int64_t>(now.sec) - then.sec) * 1000000 + (now.usec - then.usec);
  us += 500000;
  return us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
}

list<str> ContactManager::GetNumberKeys(const Contact& contact) {
  list<str> keys;
  for (const ContactDetail& d : contact.GetDialableNumbers()) keys.push_back(contact_canonical_uri(d.GetValue()));
  return keys;
}

str contact_canonical_uri(const str& address) {
  str scheme, user, host, port, params, headers;
  parse_sip_url(address, scheme, user, host, port, params, headers);
  str out;
  if (!user.empty()) out = user + "@";
  out += host;
  if (!port.empty()) out += str(":") + port;
  static const str voicemail(";opaque=app:voicemail");
  if (address.find(voicemail, true) > 0) out += voicemail;
  return out;
}
