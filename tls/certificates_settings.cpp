// The server-authentication latch on the phone's settings store.

#include "phone/phone.h"
#include "settings/settings.h"
#include "tls/certificates.h"

namespace tls {

void LoadServerAuthenticationFlag() {
  settings& set = the_phone->set;
  bool switched_on = false;
  LoadServerAuthenticationFlag(parse_bool(set.get_value(sid::tls_server_authentication), false), switched_on);
  if (switched_on) set.set_value(sid::tls_server_authentication, str("on"));
}

}  // namespace tls
