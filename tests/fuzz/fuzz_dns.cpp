// DNS answers from the network.

#include "Common/dns/dns_message.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made anew for each input, so nothing parsed in one run carries into the next.
  dns::answer out;
  (void)dns::parse_answer(fuzz_input(data, size), out);
  return 0;
}
