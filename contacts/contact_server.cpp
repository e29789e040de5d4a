/*
 * Turns a server setting into an address from the resolver's cache, without waiting for an answer.
 */
#include "contacts/contact_server.h"

#include "Common/dns/dns_resolver.h"

str contact_server_host(dns_resolver* dns, const str& server, contact_resolved_fn resolved, void* context,
                        bool ask) {
  if (server.empty() || !dns_resolver::needs_resolution(server)) return server;
  if (dns == nullptr) return str();
  str host = server;
  dns->resolve_cname_chain(host);
  str answers;
  if (!dns->lookup_cache(host, kDnsA, answers) || answers.line(0).empty()) {
    // The query asks for the same host as the lookup, as resolve_cname_chain left it.
    if (ask) dns->request_dns(host, host, kDnsA, resolved, dns, context);
    return str();
  }
  return answers.line(0);
}
