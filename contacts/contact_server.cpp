#include "contacts/contact_server.h"

#include "Common/dns/dns_resolver.h"
#include "phone/phone.h"

str contact_server_host(const str& server, contact_resolved_fn resolved, bool ask) {
  if (server.empty() || !dns_resolver::needs_resolution(server)) return server;
  if (the_phone == nullptr) return str();
  dns_resolver& dns = the_phone->dns;
  str host = server;
  dns.resolve_cname_chain(host);
  str answers;
  if (!dns.lookup_cache(host, kDnsA, answers) || answers.line(0).empty()) {
    if (ask) dns.request_dns(host, host, kDnsA, resolved, nullptr, nullptr);
    return str();
  }
  return answers.line(0);
}
