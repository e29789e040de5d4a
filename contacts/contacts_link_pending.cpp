/*
 * Each method calls PENDING with its own name, and is_configured then answers false.
 */
#include "contacts/ocip_client.h"
#include "core/pending.h"

void ocip_client::on_receive(const str&) { PENDING("ocip_client::on_receive"); }
void ocip_client::close() { PENDING("ocip_client::close"); }
bool ocip_client::is_configured() const {
  PENDING("ocip_client::is_configured");
  return false;
}
