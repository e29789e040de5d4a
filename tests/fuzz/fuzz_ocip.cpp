// OCI-P server data: the client's reading of each tunnel PDU (split at a
// point the input chooses) and the directory table made into contacts.

#include "contacts/contact_manager_ocip.h"
#include "contacts/ocip_client.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_settings();
  const str input = fuzz_input(data, size);
  const int split = size > 0 ? data[0] % (input.length() + 1) : 0;
  ocip_client client;
  ContactManagerOcip manager(1);
  client.set_callback(&ContactManagerOcip::OnDirectoryResponse, &manager);
  client.on_receive(input.left(split));
  client.on_receive(input.substr(split));
  return 0;
}
