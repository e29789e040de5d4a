#pragma once
// The RC4 stream cipher (key scheduling and keystream as published).

#include "core/str.h"

struct rc4_state {
  int x;
  int y;
  int S[256];
};

// Key scheduling; the key holds at least one byte (an empty key is taken as
// one zero byte).
void rc4_init(rc4_state& state, const str& key);
// out = data XOR keystream; successive calls continue one keystream.
void rc4_crypt(str& out, rc4_state& state, const str& data);
