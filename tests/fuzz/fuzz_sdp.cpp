// SDP bodies of offers and answers: parsed, written and parsed again.

#include <cstdlib>

#include "fuzz_common.h"
#include "sip/sdp/sdp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sdp body;
  if (body.parse(fuzz_input(data, size)) != sdp_status::ok) return 0;
  sdp again;
  if (again.parse(sdp::serialize(body, 0)) != sdp_status::ok) abort();
  return 0;
}
