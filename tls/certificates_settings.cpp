// The server-authentication latch on the program's settings store.

#include "settings/settings.h"
#include "tls/certificates.h"

namespace tls {

void LoadServerAuthenticationFlag(settings& set) {
  bool switched_on = false;
  LoadServerAuthenticationFlag(parse_bool(set.get_value(sid::tls_server_authentication), false), switched_on);
  if (switched_on) set.set_value(sid::tls_server_authentication, str("on"));
}

}  // namespace tls
