// What the TLS engine reads of the program: the settings of the store its
// sessions were handed and the alert for refused certificates.

#include "settings/settings.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

namespace tls_detail {

str setting_text(const tls::engine_links& links, int id) {
  return links.store != nullptr ? links.store->get_value(id) : str();
}

bool weak_suites_allowed(const tls::engine_links& links) {
  return parse_bool(setting_text(links, sid::tls_weak_suites), false);
}

bool empty_client_certificate(const tls::engine_links& links) {
  return parse_bool(setting_text(links, sid::empty_tls_client_cert), false);
}

void announce_unknown_certificate(const tls::engine_links& links) {
  if (links.on_unknown_certificate) links.on_unknown_certificate();
}

}  // namespace tls_detail
