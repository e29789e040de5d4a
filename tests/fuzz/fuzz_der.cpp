// DER from certificates that servers and uploads present: the element
// reader and the X.509 parser.

#include "crypto/der.h"
#include "fuzz_common.h"
#include "tls/x509.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const str bytes = fuzz_input(data, size);
  der_element e(bytes);
  (void)get_subelements(e);
  x509_certificate cert(bytes);
  return 0;
}
