// SIP messages from the network: parsed, written and parsed again, and
// handed to a fresh SIP stack as a datagram.

#include <cstdlib>

#include "fuzz_common.h"
#include "fuzz_sip_stack.h"
#include "sip/message/sip_message.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  fuzz_sip_settings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const str text = fuzz_input(data, size);
  sip_message m(text);
  // What parsed must serialise into a message that parses.
  if (!m.malformed && sip_message(m.serialize(1)).malformed) abort();
  fuzz_sip_stack()->on_packet(text, str("udp"), str("127.0.0.1"), 5062);
  return 0;
}
