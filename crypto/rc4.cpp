// RC4.

#include "crypto/rc4.h"

void rc4_init(rc4_state& state, const str& key) {
  state.x = 0;
  state.y = 0;
  for (int i = 0; i < 256; ++i) state.S[i] = i;
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
  int n = key.length();
  int j = 0;
  for (int i = 0, kp = 0; i < 256; ++i) {
    j = (j + state.S[i] + (n > 0 ? k[kp] : 0)) & 0xff;
    int t = state.S[i];
    state.S[i] = state.S[j];
    state.S[j] = t;
    if (++kp >= n) kp = 0;
  }
}

void rc4_crypt(str& out, rc4_state& state, const str& data) {
  int n = data.length();
  if (n == 0) {
    out = str();
    return;
  }
  str result(data.data(), n);  // a private copy to write into
  unsigned char* p = reinterpret_cast<unsigned char*>(result.data_mut());
  int x = state.x, y = state.y;
  int* S = state.S;
  for (int i = 0; i < n; ++i) {
    x = (x + 1) & 0xff;
    y = (y + S[x]) & 0xff;
    int t = S[x];
    S[x] = S[y];
    S[y] = t;
    p[i] ^= uint8_t(S[(S[x] + S[y]) & 0xff]);
  }
  state.x = x;
  state.y = y;
  out = result;
}
