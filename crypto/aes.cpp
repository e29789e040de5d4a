// AES (FIPS 197): key expansion, the table-driven rounds and, on x86-64
// processors that have them, the AES-NI instructions.

#include "crypto/aes.h"

#include <cstring>

#if defined(__x86_64__)
#include <wmmintrin.h>
#endif

namespace {

struct aes_tables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint32_t rcon[10];

  static uint8_t xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }
  static uint8_t mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b != 0) {
      if (b & 1) p ^= a;
      a = xtime(a);
      b >>= 1;
    }
    return p;
  }
  static uint32_t rotr8(uint32_t w) { return (w >> 8) | (w << 24); }

  aes_tables() {
    // The S-box: multiplicative inverse in GF(2^8), then the affine map.
    for (int x = 0; x < 256; ++x) {
      uint8_t inv = 0;
      for (int y = 1; y < 256 && x != 0; ++y) {
        if (mul(uint8_t(x), uint8_t(y)) == 1) {
          inv = uint8_t(y);
          break;
        }
      }
      uint8_t s = inv;
      for (int i = 1; i < 5; ++i) s ^= uint8_t((inv << i) | (inv >> (8 - i)));
      s ^= 0x63;
      sbox[x] = s;
      inv_sbox[s] = uint8_t(x);
    }
    for (int x = 0; x < 256; ++x) {
      uint8_t s = sbox[x];
      uint32_t e = (uint32_t(mul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | mul(s, 3);
      uint8_t v = inv_sbox[x];
      uint32_t d = (uint32_t(mul(v, 14)) << 24) | (uint32_t(mul(v, 9)) << 16) | (uint32_t(mul(v, 13)) << 8) |
                   mul(v, 11);
      for (int t = 0; t < 4; ++t) {
        te[t][x] = e;
        td[t][x] = d;
        e = rotr8(e);
        d = rotr8(d);
      }
    }
    uint8_t r = 1;
    for (uint32_t& c : rcon) {
      c = uint32_t(r) << 24;
      r = xtime(r);
    }
  }
};

const aes_tables& tables() {
  static const aes_tables t;
  return t;
}

uint32_t load_be(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

void store_be(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w >> 24);
  p[1] = uint8_t(w >> 16);
  p[2] = uint8_t(w >> 8);
  p[3] = uint8_t(w);
}

uint32_t sub_word(const aes_tables& t, uint32_t w) {
  return (uint32_t(t.sbox[w >> 24]) << 24) | (uint32_t(t.sbox[(w >> 16) & 0xff]) << 16) |
         (uint32_t(t.sbox[(w >> 8) & 0xff]) << 8) | t.sbox[w & 0xff];
}

void soft_encrypt(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  const aes_tables& T = tables();
  const uint32_t* rk = ctx.encrypt_keys;
  uint32_t s0 = load_be(in) ^ rk[0], s1 = load_be(in + 4) ^ rk[1], s2 = load_be(in + 8) ^ rk[2],
           s3 = load_be(in + 12) ^ rk[3];
  for (int r = 1; r < ctx.rounds; ++r) {
    rk += 4;
    uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xff] ^ T.te[2][(s2 >> 8) & 0xff] ^ T.te[3][s3 & 0xff] ^ rk[0];
    uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xff] ^ T.te[2][(s3 >> 8) & 0xff] ^ T.te[3][s0 & 0xff] ^ rk[1];
    uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xff] ^ T.te[2][(s0 >> 8) & 0xff] ^ T.te[3][s1 & 0xff] ^ rk[2];
    uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xff] ^ T.te[2][(s1 >> 8) & 0xff] ^ T.te[3][s2 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* S = T.sbox;
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xff]) << 16) | (uint32_t(S[(c >> 8) & 0xff]) << 8) |
            S[d & 0xff]) ^
           k;
  };
  store_be(out, last(s0, s1, s2, s3, rk[0]));
  store_be(out + 4, last(s1, s2, s3, s0, rk[1]));
  store_be(out + 8, last(s2, s3, s0, s1, rk[2]));
  store_be(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void soft_decrypt(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  const aes_tables& T = tables();
  const uint32_t* rk = ctx.decrypt_keys;
  uint32_t s0 = load_be(in) ^ rk[0], s1 = load_be(in + 4) ^ rk[1], s2 = load_be(in + 8) ^ rk[2],
           s3 = load_be(in + 12) ^ rk[3];
  for (int r = 1; r < ctx.rounds; ++r) {
    rk += 4;
    uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xff] ^ T.td[2][(s2 >> 8) & 0xff] ^ T.td[3][s1 & 0xff] ^ rk[0];
    uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xff] ^ T.td[2][(s3 >> 8) & 0xff] ^ T.td[3][s2 & 0xff] ^ rk[1];
    uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xff] ^ T.td[2][(s0 >> 8) & 0xff] ^ T.td[3][s3 & 0xff] ^ rk[2];
    uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xff] ^ T.td[2][(s1 >> 8) & 0xff] ^ T.td[3][s0 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* S = T.inv_sbox;
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xff]) << 16) | (uint32_t(S[(c >> 8) & 0xff]) << 8) |
            S[d & 0xff]) ^
           k;
  };
  store_be(out, last(s0, s3, s2, s1, rk[0]));
  store_be(out + 4, last(s1, s0, s3, s2, rk[1]));
  store_be(out + 8, last(s2, s1, s0, s3, rk[2]));
  store_be(out + 12, last(s3, s2, s1, s0, rk[3]));
}

bool instructions_allowed = true;

#if defined(__x86_64__)

bool have_aes_ni() {
  static const bool yes = __builtin_cpu_supports("aes") != 0;
  return yes && instructions_allowed;
}

__attribute__((target("aes,sse2"))) void ni_encrypt(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  const __m128i* k = reinterpret_cast<const __m128i*>(ctx.encrypt_bytes);
  __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_load_si128(k));
  for (int r = 1; r < ctx.rounds; ++r) x = _mm_aesenc_si128(x, _mm_load_si128(k + r));
  x = _mm_aesenclast_si128(x, _mm_load_si128(k + ctx.rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
}

__attribute__((target("aes,sse2"))) void ni_decrypt(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  const __m128i* k = reinterpret_cast<const __m128i*>(ctx.decrypt_bytes);
  __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_load_si128(k));
  for (int r = 1; r < ctx.rounds; ++r) x = _mm_aesdec_si128(x, _mm_load_si128(k + r));
  x = _mm_aesdeclast_si128(x, _mm_load_si128(k + ctx.rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
}

__attribute__((target("aes,sse2"))) void ni_cbc_encrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n) {
  const __m128i* k = reinterpret_cast<const __m128i*>(ctx.encrypt_bytes);
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (int off = 0; off + 16 <= n; off += 16) {
    __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + off)), chain);
    x = _mm_xor_si128(x, _mm_load_si128(k));
    for (int r = 1; r < ctx.rounds; ++r) x = _mm_aesenc_si128(x, _mm_load_si128(k + r));
    chain = _mm_aesenclast_si128(x, _mm_load_si128(k + ctx.rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + off), chain);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), chain);
}

// Four blocks at a time: CBC decryption does not chain its cipher calls.
__attribute__((target("aes,sse2"))) void ni_cbc_decrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n) {
  const __m128i* k = reinterpret_cast<const __m128i*>(ctx.decrypt_bytes);
  const int rounds = ctx.rounds;
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  int off = 0;
  for (; off + 64 <= n; off += 64) {
    __m128i* p = reinterpret_cast<__m128i*>(data + off);
    __m128i c0 = _mm_loadu_si128(p), c1 = _mm_loadu_si128(p + 1), c2 = _mm_loadu_si128(p + 2),
            c3 = _mm_loadu_si128(p + 3);
    __m128i k0 = _mm_load_si128(k);
    __m128i x0 = _mm_xor_si128(c0, k0), x1 = _mm_xor_si128(c1, k0), x2 = _mm_xor_si128(c2, k0),
            x3 = _mm_xor_si128(c3, k0);
    for (int r = 1; r < rounds; ++r) {
      __m128i kr = _mm_load_si128(k + r);
      x0 = _mm_aesdec_si128(x0, kr);
      x1 = _mm_aesdec_si128(x1, kr);
      x2 = _mm_aesdec_si128(x2, kr);
      x3 = _mm_aesdec_si128(x3, kr);
    }
    __m128i kl = _mm_load_si128(k + rounds);
    _mm_storeu_si128(p, _mm_xor_si128(_mm_aesdeclast_si128(x0, kl), chain));
    _mm_storeu_si128(p + 1, _mm_xor_si128(_mm_aesdeclast_si128(x1, kl), c0));
    _mm_storeu_si128(p + 2, _mm_xor_si128(_mm_aesdeclast_si128(x2, kl), c1));
    _mm_storeu_si128(p + 3, _mm_xor_si128(_mm_aesdeclast_si128(x3, kl), c2));
    chain = c3;
  }
  for (; off + 16 <= n; off += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(data + off);
    __m128i c = _mm_loadu_si128(p);
    __m128i x = _mm_xor_si128(c, _mm_load_si128(k));
    for (int r = 1; r < rounds; ++r) x = _mm_aesdec_si128(x, _mm_load_si128(k + r));
    _mm_storeu_si128(p, _mm_xor_si128(_mm_aesdeclast_si128(x, _mm_load_si128(k + rounds)), chain));
    chain = c;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), chain);
}

#else

bool have_aes_ni() { return false; }
void ni_encrypt(const aes_context&, const uint8_t*, uint8_t*) {}
void ni_decrypt(const aes_context&, const uint8_t*, uint8_t*) {}
void ni_cbc_encrypt(const aes_context&, uint8_t*, uint8_t*, int) {}
void ni_cbc_decrypt(const aes_context&, uint8_t*, uint8_t*, int) {}

#endif

}  // namespace

void aes_allow_instructions(bool allowed) { instructions_allowed = allowed; }

bool aes_uses_instructions() { return have_aes_ni(); }

int aes_set_key(aes_context& ctx, const str& key) {
  const int nk = key.length() / 4;
  if (key.length() != 16 && key.length() != 32) return 0;
  const aes_tables& T = tables();
  const int rounds = nk + 6;
  const int words = 4 * (rounds + 1);
  uint32_t* w = ctx.encrypt_keys;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  for (int i = 0; i < nk; ++i) w[i] = load_be(k + 4 * i);
  for (int i = nk; i < words; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) t = sub_word(T, (t << 8) | (t >> 24)) ^ T.rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4) t = sub_word(T, t);
    w[i] = w[i - nk] ^ t;
  }
  // The equivalent inverse cipher: round keys in reverse order, the inner
  // ones passed through InvMixColumns.
  uint32_t* d = ctx.decrypt_keys;
  for (int r = 0; r <= rounds; ++r) {
    for (int j = 0; j < 4; ++j) {
      uint32_t v = w[4 * (rounds - r) + j];
      if (r != 0 && r != rounds) {
        v = T.td[0][T.sbox[v >> 24]] ^ T.td[1][T.sbox[(v >> 16) & 0xff]] ^ T.td[2][T.sbox[(v >> 8) & 0xff]] ^
            T.td[3][T.sbox[v & 0xff]];
      }
      d[4 * r + j] = v;
    }
  }
  for (int i = 0; i < words; ++i) {
    store_be(ctx.encrypt_bytes + 4 * i, w[i]);
    store_be(ctx.decrypt_bytes + 4 * i, d[i]);
  }
  ctx.rounds = rounds;
  return 1;
}

void aes_encrypt_block(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  if (have_aes_ni()) ni_encrypt(ctx, in, out);
  else soft_encrypt(ctx, in, out);
}

void aes_decrypt_block(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]) {
  if (have_aes_ni()) ni_decrypt(ctx, in, out);
  else soft_decrypt(ctx, in, out);
}

void aes_cbc_encrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n) {
  if (have_aes_ni()) {
    ni_cbc_encrypt(ctx, iv, data, n);
    return;
  }
  for (int off = 0; off + 16 <= n; off += 16) {
    for (int i = 0; i < 16; ++i) data[off + i] ^= iv[i];
    soft_encrypt(ctx, data + off, data + off);
    memcpy(iv, data + off, 16);
  }
}

void aes_cbc_decrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n) {
  if (have_aes_ni()) {
    ni_cbc_decrypt(ctx, iv, data, n);
    return;
  }
  uint8_t next[16];
  for (int off = 0; off + 16 <= n; off += 16) {
    memcpy(next, data + off, 16);
    soft_decrypt(ctx, data + off, data + off);
    for (int i = 0; i < 16; ++i) data[off + i] ^= iv[i];
    memcpy(iv, next, 16);
  }
}
