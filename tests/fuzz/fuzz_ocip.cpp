// OCI-P server data: the client's reading of each tunnel PDU (split at a
// point the input chooses) and the directory table made into contacts.

#include "Common/dns/dns_resolver.h"
#include "contacts/contact_manager_ocip.h"
#include "contacts/ocip_client.h"
#include "core/lpcp_link.h"
#include "fuzz_common.h"

namespace {

struct dropped_link : lpcp_link {
  void send(const str&) override {}
  int next_cseq() override { return 0; }
};

struct no_prompts : ocip_prompts {
  void show_error(const str&) override {}
  void request_credentials(ocip_client&, const str&, const str&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings& set = fuzz_settings();
  static dropped_link link;
  // Made once for all inputs and never destroyed (nothing is resolved).
  static dns_resolver& dns = *new dns_resolver();
  static no_prompts prompts;
  const str input = fuzz_input(data, size);
  const int split = size > 0 ? data[0] % (input.length() + 1) : 0;
  ocip_client client(link, set, dns, prompts);
  ContactManagerOcip manager(1, &client);
  client.set_callback(&ContactManagerOcip::OnDirectoryResponse, &manager);
  client.on_receive(input.left(split));
  client.on_receive(input.substr(split));
  return 0;
}
