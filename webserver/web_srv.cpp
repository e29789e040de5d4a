// The outbound proxy of identity 1 from an SRV lookup: the web server's
// list of SRV names is walked until one has an answer, whose first target
// and port become user_outbound with the transport of the name.

#include "Common/dns/dns_resolver.h"
#include "settings/settings.h"
#include "webserver/web_private.h"

void srv_outbound_callback(void* server, void*) {
  auto* ws = static_cast<webserver*>(server);
  if (ws == nullptr || ws->srv_names.empty()) return;
  dns_resolver& dns = ws->links().dns;
  const str name = *ws->srv_names.begin();
  str answer;
  if (dns.lookup_cache(dns.resolve_cname_chain(name, kDnsSrv), kDnsSrv, answer) && !answer.empty()) {
    const str transport = name.contains(str("tls._"), true) || name.contains(str("_tls."), true) ? str("tls")
                                                                                                 : str("tcp");
    const str seps(" \r\n");
    const str value = answer.field_by_set(2, seps) + ":" + answer.field_by_set(3, seps) + ";transport=" + transport;
    ws->store().set_array_value(aid::user_outbound, 1, value);
    return;
  }
  ws->srv_names.erase(ws->srv_names.begin());
  if (ws->srv_names.empty()) return;
  dns.request_dns(str("SIP SRV"), *ws->srv_names.begin(), kDnsSrv, srv_outbound_callback, ws, nullptr);
}
