#include "contacts/contact_manager_registry.h"
#include "contacts/ocip_client.h"
#include "core/pending.h"

void ocip_client::on_receive(const str&) { PENDING("ocip_client::on_receive"); }
void ocip_client::close() { PENDING("ocip_client::close"); }
void ContactManagerRegistry::Garbage() { PENDING("ContactManagerRegistry::Garbage"); }
bool ocip_client::is_configured() const {
  PENDING("ocip_client::is_configured");
  return false;
}
int ContactManagerRegistry::CreateContact(unsigned) {
  PENDING("ContactManagerRegistry::CreateContact");
  return -1;
}
void ContactManagerRegistry::AddDetail(unsigned, const str&, const str&) {
  PENDING("ContactManagerRegistry::AddDetail");
}
