// STUN packets on the SIP port: Binding Requests are answered, responses
// matched to the registrations' keep-alives.

#include "fuzz_common.h"
#include "fuzz_sip_stack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  fuzz_sip_settings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_sip_stack()->on_stun_pdu(fuzz_input(data, size), str("127.0.0.1"), 5062);
  return 0;
}
