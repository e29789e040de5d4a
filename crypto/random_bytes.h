#pragma once
// Random byte strings for protocol values (TLS randoms, pre-master
// secrets, PKCS#1 padding, SRTP keys, dialog ids). Both draw on the
// system's CSPRNG (core/random.h).

#include "core/str.h"

// out = 4 x groups random bytes; empty for groups <= 0.
void random_bytes(str& out, int groups);
// out = exactly n random bytes, none of them 0x00 or 0xFF; empty for n <= 0.
void random_nonzero_bytes(str& out, int n);
