#include "tr69/tr69.h"

#include "core/pending.h"
#include "tr69/provisioning.h"

tr69::tr69() { params.set_host(&phone_param_host()); }

UploadType upload_type_from_string(const str&) {
  PENDING("UploadType::FromString");
  return UploadType::End;
}
list<WebUri>& provisioning_fetch_list() {
  PENDING("provisioning_fetch_list");
  static list<WebUri> fetch;
  return fetch;
}
const WebUri& provisioning_fetch_end_marker() {
  PENDING("kDummyUrl");
  static const WebUri marker;
  return marker;
}
bool ProvisioningReplacements(WebUri&, int) {
  PENDING("ProvisioningReplacements");
  return false;
}
void AddToUploadList(const WebUri&, UploadType) { PENDING("AddToUploadList"); }
