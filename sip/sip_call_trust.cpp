// Whether a call's current request came from a server the phone trusts,
// for requests that make the phone act by themselves (answer a call).

#include "sip/sip.h"

bool sip::call_from_trusted_source(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return false;
  return is_trusted_source(leg->identity, leg->message.transport, leg->message.source, str());
}
