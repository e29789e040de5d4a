/*
 * Encrypts 16-byte blocks with AES-128 and applies it as a counter-mode keystream. The S-box and
 * the four round tables are computed once, on the first aes128_set_key(), and shared by every
 * context. A context holds just its round keys, so it must go through aes128_set_key() before
 * aes128_encrypt() or aes_cm_apply() uses it.
 */
#include "lid/media/aes.h"

#include <cstring>

namespace {

uint8_t g_sbox[256];
uint32_t g_te[4][256];
bool g_tables_ready = false;

// Doubles in GF(2^8): a bit shifted out at the top is folded back with 0x1b, so 0x80 becomes 0x1b.
uint8_t xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

uint32_t load_be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void store_be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint32_t rotr8(uint32_t v) { return (v >> 8) | (v << 24); }

}  // namespace

void aes_make_round_tables() {
  if (g_tables_ready) return;
  // Walk the multiplicative group with generator 3 to get logs and inverses.
  uint8_t pow_table[256];
  uint8_t log_table[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    pow_table[i] = x;
    log_table[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ xtime(x));
  }
  for (int i = 0; i < 256; ++i) {
    // Zero has no inverse and maps to itself. The modulo matters for i = 1: its log is 0, and 255
    // % 255 picks entry 0, as entry 255 is never filled.
    uint8_t inv = i == 0 ? 0 : pow_table[(255 - log_table[i]) % 255];
    uint8_t s = inv;
    uint8_t r = inv;
    for (int k = 0; k < 4; ++k) {
      r = static_cast<uint8_t>((r << 1) | (r >> 7));
      s ^= r;
    }
    // Example: i = 1 has inverse 1, the four rotations add up to 0x1f, and 0x1f ^ 0x63 gives 0x7c.
    g_sbox[i] = static_cast<uint8_t>(s ^ 0x63);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t s = g_sbox[i];
    uint8_t s2 = xtime(s);
    uint8_t s3 = static_cast<uint8_t>(s2 ^ s);
    // One lookup does the S-box and the column mix together. For i = 0 the S-box gives 0x63, so t
    // is 0xc66363a5, and table 1 holds it turned by one byte, 0xa5c66363.
    uint32_t t = (uint32_t(s2) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | s3;
    for (int k = 0; k < 4; ++k) {
      g_te[k][i] = t;
      t = rotr8(t);
    }
  }
  g_tables_ready = true;
}

void aes128_set_key(aes128& ctx, const uint8_t key[16]) {
  aes_make_round_tables();
  uint32_t* w = ctx.round_keys;
  for (int i = 0; i < 4; ++i) w[i] = load_be(key + 4 * i);
  uint8_t rcon = 1;
  for (int i = 4; i < 44; ++i) {
    uint32_t t = w[i - 1];
    if (i % 4 == 0) {
      // Rotates the word left by one byte and substitutes each byte in the same step.
      t = (uint32_t(g_sbox[(t >> 16) & 0xff]) << 24) | (uint32_t(g_sbox[(t >> 8) & 0xff]) << 16) |
          (uint32_t(g_sbox[t & 0xff]) << 8) | g_sbox[t >> 24];
      t ^= uint32_t(rcon) << 24;
      rcon = xtime(rcon);
    }
    w[i] = w[i - 4] ^ t;
  }
}

void aes128_encrypt(const aes128& ctx, const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* rk = ctx.round_keys;
  uint32_t s0 = load_be(in) ^ rk[0];
  uint32_t s1 = load_be(in + 4) ^ rk[1];
  uint32_t s2 = load_be(in + 8) ^ rk[2];
  uint32_t s3 = load_be(in + 12) ^ rk[3];
  for (int round = 1; round < 10; ++round) {
    rk += 4;
    uint32_t t0 = g_te[0][s0 >> 24] ^ g_te[1][(s1 >> 16) & 0xff] ^ g_te[2][(s2 >> 8) & 0xff] ^
                  g_te[3][s3 & 0xff] ^ rk[0];
    uint32_t t1 = g_te[0][s1 >> 24] ^ g_te[1][(s2 >> 16) & 0xff] ^ g_te[2][(s3 >> 8) & 0xff] ^
                  g_te[3][s0 & 0xff] ^ rk[1];
    uint32_t t2 = g_te[0][s2 >> 24] ^ g_te[1][(s3 >> 16) & 0xff] ^ g_te[2][(s0 >> 8) & 0xff] ^
                  g_te[3][s1 & 0xff] ^ rk[2];
    uint32_t t3 = g_te[0][s3 >> 24] ^ g_te[1][(s0 >> 16) & 0xff] ^ g_te[2][(s1 >> 8) & 0xff] ^
                  g_te[3][s2 & 0xff] ^ rk[3];
    // The new words are stored only now because each of the four lookups above needs all four old
    // ones.
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The tenth round has no column mix, so it reads the plain S-box instead of the round tables.
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((uint32_t(g_sbox[a >> 24]) << 24) | (uint32_t(g_sbox[(b >> 16) & 0xff]) << 16) |
            (uint32_t(g_sbox[(c >> 8) & 0xff]) << 8) | g_sbox[d & 0xff]) ^
           k;
  };
  store_be(out, last(s0, s1, s2, s3, rk[0]));
  store_be(out + 4, last(s1, s2, s3, s0, rk[1]));
  store_be(out + 8, last(s2, s3, s0, s1, rk[2]));
  store_be(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// XORs the keystream in place, so the same call encrypts and decrypts. Only the last two IV bytes
// count: after 0xffff comes 0x0000, with no carry into byte 13.
void aes_cm_apply(const aes128& ctx, const uint8_t iv[16], uint8_t* data, int n) {
  uint8_t counter[16];
  uint8_t block[16];
  std::memcpy(counter, iv, 16);
  unsigned base = (unsigned(iv[14]) << 8) | iv[15];
  for (int offset = 0, j = 0; offset < n; offset += 16, ++j) {
    unsigned c = (base + unsigned(j)) & 0xffff;
    counter[14] = uint8_t(c >> 8);
    counter[15] = uint8_t(c);
    aes128_encrypt(ctx, counter, block);
    // A last partial block uses just the start of its keystream: with n = 20 the second block
    // changes 4 bytes.
    int take = n - offset < 16 ? n - offset : 16;
    for (int k = 0; k < take; ++k) data[offset + k] ^= block[k];
  }
}
