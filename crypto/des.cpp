// DES (FIPS 46-3) with S-box and P tables combined at start-up, and triple
// DES (EDE, three keys).

#include "crypto/des.h"

#include <cstring>

#include "core/encode.h"

namespace {

// FIPS 46-3 tables, bit positions counted from 1 at the most significant bit.
const uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3, 13, 4, 7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1, 5, 8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0,  3,  4,  7, 2,  12, 1,  10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5,  2,  8,  4, 3,  15, 0,  6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7, 5,  11, 10, 15, 4,  2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5,  2,  8, 12, 3,  7,  0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1,  7, 6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1, 13, 0,  11, 7, 4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9, 3,  14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2, 7,  11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

uint64_t permute(uint64_t in, int in_bits, const uint8_t* table, int out_bits) {
  uint64_t out = 0;
  for (int j = 0; j < out_bits; ++j) out = (out << 1) | ((in >> (in_bits - table[j])) & 1);
  return out;
}

inline uint32_t rotl32(uint32_t v, int n) {
  n &= 31;
  return n == 0 ? v : (v << n) | (v >> (32 - n));
}

// Combined S-box and P tables, and IP / IP^-1 by byte.
struct des_tables {
  uint32_t sp[8][64];
  uint64_t ip[8][256];
  uint64_t fp[8][256];
  des_tables() {
    for (int i = 0; i < 8; ++i) {
      for (int v = 0; v < 64; ++v) {
        int row = ((v >> 4) & 2) | (v & 1), col = (v >> 1) & 15;
        uint32_t s = uint32_t(kS[i][row * 16 + col]) << (28 - 4 * i);
        sp[i][v] = uint32_t(permute(s, 32, kP, 32));
      }
    }
    uint8_t fp_table[64];
    for (int j = 0; j < 64; ++j) fp_table[kIp[j] - 1] = uint8_t(j + 1);
    for (int pos = 0; pos < 8; ++pos) {
      for (int b = 0; b < 256; ++b) {
        uint64_t in = uint64_t(b) << (56 - 8 * pos);
        ip[pos][b] = permute(in, 64, kIp, 64);
        fp[pos][b] = permute(in, 64, fp_table, 64);
      }
    }
  }
};

const des_tables& tables() {
  static const des_tables t;
  return t;
}

uint64_t apply_bytes(const uint64_t (&tab)[8][256], uint64_t v) {
  uint64_t out = 0;
  for (int pos = 0; pos < 8; ++pos) out |= tab[pos][(v >> (56 - 8 * pos)) & 0xff];
  return out;
}

// Sixteen subkeys, each as its eight 6-bit groups in two words.
void key_schedule(const unsigned char* key, uint32_t schedule[32]) {
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = (k << 8) | key[i];
  uint64_t cd = permute(k, 64, kPc1, 56);
  uint32_t c = uint32_t(cd >> 28) & 0x0fffffff, d = uint32_t(cd) & 0x0fffffff;
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < kShifts[r]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0fffffff;
      d = ((d << 1) | (d >> 27)) & 0x0fffffff;
    }
    uint64_t sub = permute((uint64_t(c) << 28) | d, 56, kPc2, 48);
    uint32_t w0 = 0, w1 = 0;
    for (int g = 0; g < 4; ++g) {
      w0 = (w0 << 8) | uint32_t((sub >> (42 - 6 * g)) & 63);
      w1 = (w1 << 8) | uint32_t((sub >> (42 - 6 * (g + 4))) & 63);
    }
    schedule[2 * r] = w0;
    schedule[2 * r + 1] = w1;
  }
}

void reverse_schedule(const uint32_t enc[32], uint32_t dec[32]) {
  for (int r = 0; r < 16; ++r) {
    dec[2 * r] = enc[2 * (15 - r)];
    dec[2 * r + 1] = enc[2 * (15 - r) + 1];
  }
}

inline uint32_t feistel(uint32_t r, uint32_t w0, uint32_t w1, const uint32_t (&sp)[8][64]) {
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    uint32_t chunk = rotl32(r, 4 * i - 1) >> 26;
    uint32_t k = (i < 4 ? w0 >> (24 - 8 * i) : w1 >> (24 - 8 * (i - 4))) & 63;
    out |= sp[i][chunk ^ k];
  }
  return out;
}

// 16 rounds on the halves, without IP and IP^-1 (triple DES keeps the
// block as two words between its passes).
void rounds(uint32_t& left, uint32_t& right, const uint32_t schedule[32]) {
  const auto& sp = tables().sp;
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    uint32_t t = l ^ feistel(r, schedule[2 * i], schedule[2 * i + 1], sp);
    l = r;
    r = t;
  }
  left = r;  // the halves are exchanged after the last round
  right = l;
}

uint64_t load_block(const str& in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | uint8_t(i < in.length() ? in.data()[i] : 0);
  return v;
}

str store_block(uint64_t v) {
  char b[8];
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = char(v & 0xff);
  return str(b, 8);
}

uint64_t crypt_block(uint64_t v, const uint32_t* const* schedules, int passes) {
  const des_tables& t = tables();
  v = apply_bytes(t.ip, v);
  uint32_t l = uint32_t(v >> 32), r = uint32_t(v);
  // IP^-1 of one pass and IP of the next cancel out.
  for (int p = 0; p < passes; ++p) rounds(l, r, schedules[p]);
  return apply_bytes(t.fp, (uint64_t(l) << 32) | r);
}

bool key_bytes_ok(const str& key, int key_length, int rounds_wanted, int needed) {
  return key_length == needed && (rounds_wanted == 0 || rounds_wanted == 16) && key.length() >= needed;
}

}  // namespace

int des_key_setup(const str& key, int key_length, int rounds_wanted, des_cbc_context& ctx) {
  if (!key_bytes_ok(key, key_length, rounds_wanted, 8)) return 0;
  key_schedule(reinterpret_cast<const unsigned char*>(key.data()), ctx.encrypt_schedule);
  reverse_schedule(ctx.encrypt_schedule, ctx.decrypt_schedule);
  return 1;
}

int des_key_setup_56(const str& key, des_cbc_context& ctx) {
  if (key.length() != 7) return 0;
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
  char o[8];
  o[0] = char(k[0] & 0xFE);
  o[1] = char(((k[0] & 0x01) << 7) | ((k[1] >> 2) << 1));
  o[2] = char(((k[1] & 0x03) << 6) | ((k[2] >> 3) << 1));
  o[3] = char(((k[2] & 0x07) << 5) | ((k[3] >> 4) << 1));
  o[4] = char(((k[3] & 0x0F) << 4) | ((k[4] >> 5) << 1));
  o[5] = char(((k[4] & 0x1F) << 3) | ((k[5] >> 6) << 1));
  o[6] = char(((k[5] & 0x3F) << 2) | ((k[6] >> 7) << 1));
  o[7] = char((k[6] & 0x7F) << 1);
  return des_key_setup(str(o, 8), 8, 16, ctx);
}

int tdes_key_setup(const str& key, int key_length, int rounds_wanted, des_cbc_context& ctx) {
  if (!key_bytes_ok(key, key_length, rounds_wanted, 24)) return 0;
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
  uint32_t e[3][32], d[3][32];
  for (int i = 0; i < 3; ++i) {
    key_schedule(k + 8 * i, e[i]);
    reverse_schedule(e[i], d[i]);
  }
  // Encryption E(K1), D(K2), E(K3); decryption D(K3), E(K2), D(K1).
  memcpy(ctx.tdes_encrypt_schedule[0], e[0], sizeof e[0]);
  memcpy(ctx.tdes_encrypt_schedule[1], d[1], sizeof e[0]);
  memcpy(ctx.tdes_encrypt_schedule[2], e[2], sizeof e[0]);
  memcpy(ctx.tdes_decrypt_schedule[0], d[2], sizeof e[0]);
  memcpy(ctx.tdes_decrypt_schedule[1], e[1], sizeof e[0]);
  memcpy(ctx.tdes_decrypt_schedule[2], d[0], sizeof e[0]);
  return 1;
}

void des_encrypt_block(const str& in, str& out, const des_cbc_context& ctx) {
  const uint32_t* s[1] = {ctx.encrypt_schedule};
  out = store_block(crypt_block(load_block(in), s, 1));
}

void des_decrypt_block(const str& in, str& out, const des_cbc_context& ctx) {
  const uint32_t* s[1] = {ctx.decrypt_schedule};
  out = store_block(crypt_block(load_block(in), s, 1));
}

void tdes_encrypt_block(const str& in, str& out, const des_cbc_context& ctx) {
  const uint32_t* s[3] = {ctx.tdes_encrypt_schedule[0], ctx.tdes_encrypt_schedule[1],
                          ctx.tdes_encrypt_schedule[2]};
  out = store_block(crypt_block(load_block(in), s, 3));
}

void tdes_decrypt_block(const str& in, str& out, const des_cbc_context& ctx) {
  const uint32_t* s[3] = {ctx.tdes_decrypt_schedule[0], ctx.tdes_decrypt_schedule[1],
                          ctx.tdes_decrypt_schedule[2]};
  out = store_block(crypt_block(load_block(in), s, 3));
}

int des_cbc_init(int cipher, const str& iv, const str& key, int key_length, int rounds_wanted,
                 des_cbc_context& ctx, int triple) {
  int ok = triple ? tdes_key_setup(key, key_length, rounds_wanted, ctx)
                  : des_key_setup(key, key_length, rounds_wanted, ctx);
  if (!ok) return 0;
  ctx.cipher = cipher;
  ctx.block_length = 8;
  ctx.chaining = iv;
  return 1;
}

void des_cbc_encrypt_block(const str& in, str& out, des_cbc_context& ctx, int triple) {
  str x = store_block(load_block(in) ^ load_block(ctx.chaining));
  if (triple) {
    tdes_encrypt_block(x, out, ctx);
  } else {
    des_encrypt_block(x, out, ctx);
  }
  ctx.chaining = out;
}

void des_cbc_decrypt_block(const str& in, str& out, des_cbc_context& ctx, int triple) {
  str block = store_block(load_block(in));  // kept: out may be the same str as in
  str plain;
  if (triple) {
    tdes_decrypt_block(block, plain, ctx);
  } else {
    des_decrypt_block(block, plain, ctx);
  }
  out = store_block(load_block(plain) ^ load_block(ctx.chaining));
  ctx.chaining = block;
}

int des_key_size(int& size) {
  if (size < 8) return 0;
  size = 8;
  return 1;
}

int tdes_key_size(int& size) {
  if (size < 24) return 0;
  size = 24;
  return 1;
}

int des_self_test() {
  struct vector {
    bool encrypt;
    const char *key, *in, *out;
  };
  static const char* const kBits[9] = {"8000000000000000", "4000000000000000", "2000000000000000",
                                       "1000000000000000", "0800000000000000", "0400000000000000",
                                       "0200000000000000", "0100000000000000", "0080000000000000"};
  static const char* const kBitInputs[9] = {"95F8A5E5DD31D900", "DD7F121CA5015619", "2E8653104F3834EA",
                                            "4BD388FF6CD81D4F", "20B9E767B2FB1456", "55579380D77138EF",
                                            "6CC5DEFAAF04512F", "0D9F279BA5D87260", "D9031B0271BD5A0A"};
  vector v[20];
  int n = 0;
  v[n++] = {true, "0123456789ABCDEF", "0123456789ABCDE7", "C95744256A5ED31D"};
  for (int i = 0; i < 9; ++i) v[n++] = {true, "0101010101010101", kBitInputs[i], kBits[i]};
  v[n++] = {false, "10316E028C8F3B4A", "82DCBAFBDEAB6602", "0000000000000000"};
  for (int i = 0; i < 9; ++i) v[n++] = {false, "0101010101010101", kBits[i], kBitInputs[i]};
  for (const vector& t : v) {
    des_cbc_context ctx;
    if (!des_key_setup(hex_decode(str(t.key)), 8, 0, ctx)) return 0;
    str out;
    if (t.encrypt) {
      des_encrypt_block(hex_decode(str(t.in)), out, ctx);
    } else {
      des_decrypt_block(hex_decode(str(t.in)), out, ctx);
    }
    if (!out.equals(hex_decode(str(t.out)), true)) return 0;
  }
  return 1;
}

int tdes_self_test() {
  if (!des_self_test()) return 0;
  char key[24], plain[8];
  for (int i = 0; i < 24; ++i) key[i] = char(i);
  for (int i = 0; i < 8; ++i) plain[i] = char(i);
  des_cbc_context ctx;
  if (!tdes_key_setup(str(key, 24), 24, 0, ctx)) return 0;
  str cipher, back;
  tdes_encrypt_block(str(plain, 8), cipher, ctx);
  tdes_decrypt_block(cipher, back, ctx);
  return back.equals(str(plain, 8), true) ? 1 : 0;
}
