// Random byte strings from the system's CSPRNG.

#include "crypto/random_bytes.h"

#include "core/random.h"

void random_bytes(str& out, int groups) {
  out = groups > 0 ? random_bytes(4 * groups) : str();
}

void random_nonzero_bytes(str& out, int n) {
  str result;
  while (result.length() < n) {
    unsigned char chunk[64];
    random_fill(chunk, sizeof chunk);
    for (unsigned char b : chunk) {
      if (result.length() == n) break;
      if (b != 0x00 && b != 0xFF) result.append(char(b));
    }
  }
  out = result;
}
