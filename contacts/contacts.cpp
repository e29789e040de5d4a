#include "contacts/contact_manager_registry.h"
#include "contacts/xcap_client.h"
#include "core/pending.h"

void ContactManagerRegistry::SetPriorities(const str&, bool) { PENDING("ContactManagerRegistry::SetPriorities"); }
void XcapClient::ActiveIdentityChanged(int) { PENDING("XcapClient::ActiveIdentityChanged"); }
void XcapClient::OnNotify(const str&, int) { PENDING("XcapClient::OnNotify"); }
bool XcapClient::IsActive() const {
  PENDING("XcapClient::IsActive");
  return false;
}
