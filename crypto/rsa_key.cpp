// RSA keys: generation with a prime search, construction from primes or
// from a public modulus, the numbers as bytes, and the key blob.

#include <cstring>

#include "core/random.h"
#include "crypto/bigint_priv.h"
#include "crypto/rsa.h"

const uint32_t SMALL_PRIMES[256] = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53,
    59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131,
    137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223,
    227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311,
    313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
    419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503,
    509, 521, 523, 541, 547, 557, 563, 569, 571, 577, 587, 593, 599, 601, 607, 613,
    617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709, 719,
    727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827,
    829, 839, 853, 857, 859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941,
    947, 953, 967, 971, 977, 983, 991, 997, 1009, 1013, 1019, 1021, 1031, 1033, 1039, 1049,
    1051, 1061, 1063, 1069, 1087, 1091, 1093, 1097, 1103, 1109, 1117, 1123, 1129, 1151, 1153, 1163,
    1171, 1181, 1187, 1193, 1201, 1213, 1217, 1223, 1229, 1231, 1237, 1249, 1259, 1277, 1279, 1283,
    1289, 1291, 1297, 1301, 1303, 1307, 1319, 1321, 1327, 1361, 1367, 1373, 1381, 1399, 1409, 1423,
    1427, 1429, 1433, 1439, 1447, 1451, 1453, 1459, 1471, 1481, 1483, 1487, 1489, 1493, 1499, 1511,
    1523, 1531, 1543, 1549, 1553, 1559, 1567, 1571, 1579, 1583, 1597, 1601, 1607, 1609, 1613, 1619,
};

namespace {

void init_key_numbers(rsa_key& key) {
  bigint_init_multi(&key.e, &key.d, &key.N, &key.qP, &key.pQ, &key.dP, &key.dQ, &key.p, &key.q, &key.qInv,
                    nullptr);
}

// Miller-Rabin with the first eight table primes as bases; N odd, above the
// largest base.
int miller_rabin(const bigint& N, bool& probably_prime) {
  probably_prime = false;
  bigint m, r, y, a;
  bigint_init_multi(&m, &r, &y, &a, nullptr);
  BI_TRY(bigint_sub_digit(&N, 1, &m));
  BI_TRY(bigint_copy(&m, &r));
  int s = 0;
  while (r.used > 0 && bigint_is_even(&r)) {
    BI_TRY(bigint_halve(&r, &r));
    ++s;
  }
  for (int i = 0; i < 8; ++i) {
    bigint_set_digit(&a, SMALL_PRIMES[i]);
    BI_TRY(bigint_pow_mod(&a, &r, &N, &y));
    if (bigint_compare_digit(&y, 1) == BIGINT_EQ || bigint_compare(&y, &m) == BIGINT_EQ) continue;
    for (int j = 1; j < s && bigint_compare(&y, &m) != BIGINT_EQ; ++j) {
      BI_TRY(bigint_square_mod(&y, &N, &y));
      if (bigint_compare_digit(&y, 1) == BIGINT_EQ) return BIGINT_OK;  // composite
    }
    if (bigint_compare(&y, &m) != BIGINT_EQ) return BIGINT_OK;  // composite
  }
  probably_prime = true;
  return BIGINT_OK;
}

// A prime of exactly `bits` bits with its top two bits set (so the product
// of two has exactly 2 x bits bits), from CSPRNG bytes.
int random_prime(bigint& P, int bits) {
  int nbytes = (bits + 7) / 8;
  unsigned char buf[256];
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_fill(buf, size_t(nbytes));
    int excess = nbytes * 8 - bits;
    buf[0] &= uint8_t(0xFF >> excess);
    int top = 7 - excess;  // bit of buf[0] that is the number's top bit
    buf[0] |= uint8_t(1 << top);
    if (top > 0) {
      buf[0] |= uint8_t(1 << (top - 1));
    } else {
      buf[1] |= 0x80;
    }
    buf[nbytes - 1] |= 1;
    if (bigint_from_bytes(&P, buf, nbytes) != BIGINT_OK) return 0;
    if (!prime_search_up(P, 2)) return 0;
    if (bigint_bit_length(&P) == bits) return 1;
  }
  return 0;
}

// The CRT numbers, d and N of a key from e, p, q and the modulus of d.
int complete_key(rsa_key& key, const bigint& p, const bigint& q, const bigint& phi) {
  bigint t, p1, q1;
  bigint_init_multi(&t, &p1, &q1, nullptr);
  if (bigint_inverse_mod(&key.e, &phi, &key.d) != BIGINT_OK || bigint_mod(&key.d, &phi, &key.d) != BIGINT_OK ||
      bigint_mul(&p, &q, &key.N) != BIGINT_OK || bigint_sub_digit(&p, 1, &p1) != BIGINT_OK ||
      bigint_sub_digit(&q, 1, &q1) != BIGINT_OK || bigint_mod(&key.d, &p1, &key.dP) != BIGINT_OK ||
      bigint_mod(&key.d, &q1, &key.dQ) != BIGINT_OK || bigint_inverse_mod(&q, &p, &t) != BIGINT_OK ||
      bigint_mod(&t, &p, &key.qInv) != BIGINT_OK || bigint_mul_mod(&key.qInv, &q, &key.N, &key.qP) != BIGINT_OK ||
      bigint_inverse_mod(&p, &q, &t) != BIGINT_OK || bigint_mod(&t, &q, &t) != BIGINT_OK ||
      bigint_mul_mod(&t, &p, &key.N, &key.pQ) != BIGINT_OK || bigint_copy(&p, &key.p) != BIGINT_OK ||
      bigint_copy(&q, &key.q) != BIGINT_OK) {
    rsa_key_clear(key);
    return 0;
  }
  key.type = RSA_KEY_PRIVATE_CRT;
  return 1;
}

str magnitude_bytes(const bigint& v, bool sign_byte) {
  int n = bigint_byte_size(&v);
  unsigned char buf[BIGINT_MAX_DIGITS * 4 + 1];
  buf[0] = 0;
  bigint_to_bytes(&v, buf + 1);
  return sign_byte ? str(reinterpret_cast<const char*>(buf), n + 1)
                   : str(reinterpret_cast<const char*>(buf + 1), n);
}

}  // namespace

int prime_search_up(bigint& N, int step) {
  if (step != 2 && step != 4) return 0;
  uint32_t r[256];
  for (int i = 0; i < 256; ++i) {
    if (bigint_mod_digit(&N, SMALL_PRIMES[i], &r[i]) != BIGINT_OK) return 0;
  }
  uint64_t total = 0;
  for (;;) {
    uint64_t dist = uint64_t(step);
    for (int i = 0; i < 256; ++i) {
      if ((r[i] + dist + total) % SMALL_PRIMES[i] == 0) {
        dist += uint64_t(step);
        if (dist >= 0x7FFFFFFEu - uint64_t(step)) break;
        i = -1;
      }
    }
    total += dist;
    if (bigint_add_digit(&N, uint32_t(dist), &N) != BIGINT_OK) return 0;
    bool prime = false;
    if (miller_rabin(N, prime) != BIGINT_OK) return 0;
    if (prime) return 1;
  }
}

int prime_test(const bigint& N, int& is_prime) {
  is_prime = 0;
  if (bigint_compare_digit(&N, 2) == BIGINT_LT) return 1;
  for (uint32_t p : SMALL_PRIMES) {
    if (bigint_compare_digit(&N, p) == BIGINT_EQ) {
      is_prime = 1;
      return 1;
    }
    uint32_t rem = 0;
    if (bigint_mod_digit(&N, p, &rem) != BIGINT_OK) return 0;
    if (rem == 0) return 1;
  }
  bool prime = false;
  if (miller_rabin(N, prime) != BIGINT_OK) return 0;
  is_prime = prime ? 1 : 0;
  return 1;
}

int prime_from_random(bigint& N, int length, int lead_byte) {
  int step = 2, mask = 1;
  if (length < 0) {
    length = -length;
    step = 4;
    mask = 3;
  }
  if (length < 2 || length > 256) return 0;
  unsigned char buf[257];
  int n = 0;
  if (lead_byte != 0) buf[n++] = uint8_t(lead_byte);
  random_fill(buf + n, size_t(length));
  if (lead_byte == 0) buf[0] |= 0x80;
  n += length;
  buf[n - 1] |= uint8_t(mask);
  if (bigint_from_bytes(&N, buf, n) != BIGINT_OK) return 0;
  return prime_search_up(N, step);
}

int rsa_generate_key(int lead_byte, int size, long e, rsa_key& key) {
  (void)lead_byte;
  if (size < 128 || size > 512 || e < 3 || (e & 1) == 0 || e > 0xFFFFFFFFL) return 0;
  bigint p, q, t1, t2, t3, phi;
  bigint_init_multi(&p, &q, &t1, &t2, &t3, &phi, nullptr);
  if (bigint_set_u32(&t3, uint32_t(e)) != BIGINT_OK) return 0;
  int bits = size * 4;  // each prime half the modulus
  for (;;) {
    if (!random_prime(p, bits)) return 0;
    if (bigint_sub_digit(&p, 1, &t1) != BIGINT_OK || bigint_gcd(&t1, &t3, &t2) != BIGINT_OK) return 0;
    if (bigint_compare_digit(&t2, 1) == BIGINT_EQ) break;
  }
  for (;;) {
    if (!random_prime(q, size * 8 - bits)) return 0;
    if (bigint_compare(&p, &q) == BIGINT_EQ) continue;
    if (bigint_sub_digit(&q, 1, &t1) != BIGINT_OK || bigint_gcd(&t1, &t3, &t2) != BIGINT_OK) return 0;
    if (bigint_compare_digit(&t2, 1) == BIGINT_EQ) break;
  }
  // d modulo lcm(p - 1, q - 1).
  if (bigint_sub_digit(&p, 1, &t1) != BIGINT_OK || bigint_sub_digit(&q, 1, &t2) != BIGINT_OK ||
      bigint_lcm(&t2, &t1, &phi) != BIGINT_OK) {
    return 0;
  }
  init_key_numbers(key);
  if (bigint_copy(&t3, &key.e) != BIGINT_OK) return 0;
  return complete_key(key, p, q, phi);
}

int rsa_key_from_primes(const str& e, const str& p, const str& q, rsa_key& key) {
  bigint bp, bq, phi, t1, t2;
  bigint_init_multi(&bp, &bq, &phi, &t1, &t2, nullptr);
  init_key_numbers(key);
  str es = e, ps = p, qs = q;  // c_str() needs terminated copies
  if (bigint_from_text(&key.e, es.c_str(), 16) != BIGINT_OK || bigint_from_text(&bp, ps.c_str(), 16) != BIGINT_OK ||
      bigint_from_text(&bq, qs.c_str(), 16) != BIGINT_OK || bigint_sub_digit(&bp, 1, &t1) != BIGINT_OK ||
      bigint_sub_digit(&bq, 1, &t2) != BIGINT_OK || bigint_mul(&t1, &t2, &phi) != BIGINT_OK ||
      bigint_is_zero(&bp) || bigint_is_zero(&bq)) {
    rsa_key_clear(key);
    return 0;
  }
  return complete_key(key, bp, bq, phi);
}

int rsa_public_key_from_hex(const str& e, const str& N, rsa_key& key) {
  init_key_numbers(key);
  str es = e, ns = N;
  if (bigint_from_text(&key.e, es.c_str(), 16) != BIGINT_OK || bigint_from_text(&key.N, ns.c_str(), 16) != BIGINT_OK) {
    rsa_key_clear(key);
    return 0;
  }
  return 1;
}

int rsa_key_components(const rsa_key& key, str& N, str& e, str& d, str& p, str& q) {
  N = magnitude_bytes(key.N, true);
  e = magnitude_bytes(key.e, false);
  d = magnitude_bytes(key.d, true);
  p = magnitude_bytes(key.p, false);
  q = magnitude_bytes(key.q, false);
  return 1;
}

void rsa_key_clear(rsa_key& key) {
  bigint* numbers[] = {&key.e, &key.d, &key.N, &key.qP, &key.pQ, &key.dP, &key.dQ, &key.p, &key.q, &key.qInv};
  for (bigint* n : numbers) bigint_init(n);
}

namespace {

// The numbers a blob of the type carries, in blob order, null-terminated.
template <typename Key, typename Number>
void blob_numbers(Key& key, int blob_type, Number* out[10]) {
  int n = 0;
  out[n++] = &key.N;
  out[n++] = &key.e;
  if (blob_type == 0 || blob_type == 2) out[n++] = &key.d;
  if (blob_type == 2) {
    out[n++] = &key.dQ;
    out[n++] = &key.dP;
    out[n++] = &key.pQ;
    out[n++] = &key.qP;
    out[n++] = &key.p;
    out[n++] = &key.q;
  }
  out[n] = nullptr;
}

}  // namespace

int rsa_key_export(unsigned char* buffer, int& size, int blob_type, const rsa_key& key) {
  if (blob_type < 0 || blob_type > 2) return 0;
  if (blob_type != RSA_KEY_PUBLIC && key.type == RSA_KEY_PUBLIC) return 0;
  const bigint* numbers[10];
  blob_numbers(key, blob_type, numbers);
  int need = 5;
  for (int i = 0; numbers[i]; ++i) need += 4 + bigint_byte_size(numbers[i]);
  if (size < need) return 0;
  unsigned char* p = buffer;
  *p++ = 0x82;
  *p++ = 0;
  *p++ = 0;
  *p++ = 0;
  *p++ = uint8_t(blob_type);
  for (int i = 0; numbers[i]; ++i) {
    uint32_t len = uint32_t(bigint_byte_size(numbers[i]));
    *p++ = uint8_t(len >> 24);
    *p++ = uint8_t(len >> 16);
    *p++ = uint8_t(len >> 8);
    *p++ = uint8_t(len);
    bigint_to_bytes(numbers[i], p);
    p += len;
  }
  size = need;
  return 1;
}

int rsa_key_import(const unsigned char* buffer, int size, rsa_key& key) {
  init_key_numbers(key);
  if (size < 5 || (buffer[0] | (buffer[1] << 8)) > 0x82 || buffer[2] != 0 || buffer[3] != 0 || buffer[4] > 2) {
    return 0;
  }
  int blob_type = buffer[4];
  bigint* numbers[10];
  blob_numbers(key, blob_type, numbers);
  int pos = 5;
  for (int i = 0; numbers[i]; ++i) {
    if (size - pos < 4) {
      rsa_key_clear(key);
      return 0;
    }
    uint32_t len = uint32_t(buffer[pos]) << 24 | uint32_t(buffer[pos + 1]) << 16 | uint32_t(buffer[pos + 2]) << 8 |
                   buffer[pos + 3];
    pos += 4;
    if (len > uint32_t(size - pos) || bigint_from_bytes(numbers[i], buffer + pos, int(len)) != BIGINT_OK) {
      rsa_key_clear(key);
      return 0;
    }
    pos += int(len);
  }
  // The blob carries q x (q^-1 mod p), which is exactly that product.
  if (blob_type == 2 && !bigint_is_zero(&key.q) && bigint_divide(&key.qP, &key.q, &key.qInv, nullptr) != BIGINT_OK) {
    bigint_set_zero(&key.qInv);
  }
  key.type = blob_type;
  return 1;
}
