// The RSA private-key operation: CRT with Garner's recombination (RFC 8017,
// 5.1.2) and blinded exponents on constant-time Montgomery arithmetic, the
// plain form with d, and the check of a CRT result with the public
// exponent.

#include "crypto/rsa_private.h"

#include <cstring>

#include "core/random.h"
#include "crypto/bigint_priv.h"
#include "crypto/montgomery.h"
#include "crypto/montgomery_ifma.h"
#include "crypto/rsa.h"

namespace {

constexpr int kMax = MONTGOMERY_MAX_WORDS;
constexpr int kMaxBytes = 4096;

// Wipes secret intermediate words on the way out.
template <int N>
struct secret_words {
  uint64_t w[N];
  secret_words() { memset(w, 0, sizeof w); }
  ~secret_words() {
    volatile uint64_t* v = w;
    for (int i = 0; i < N; ++i) v[i] = 0;
  }
  operator uint64_t*() { return w; }
};

// The fallback for a modulus too long for the word arithmetic: the
// general exponentiation (not constant-time).
bool plain_general(const rsa_key& key, const bigint& x, unsigned char* out, int k) {
  bigint y;
  bigint_init(&y);
  if (bigint_pow_mod(&x, &key.d, &key.N, &y) != BIGINT_OK) return false;
  memset(out, 0, size_t(k));
  const int n = bigint_byte_size(&y);
  if (n > k) return false;
  bigint_to_bytes(&y, out + (k - n));
  return true;
}

// q^-1 mod p: the key's own, else from qP = q (q^-1 mod p), an exact
// product, else computed.
bool crt_coefficient(const rsa_key& key, bigint& qinv) {
  if (!bigint_is_zero(&key.qInv)) return bigint_copy(&key.qInv, &qinv) == BIGINT_OK;
  if (!bigint_is_zero(&key.qP) && bigint_divide(&key.qP, &key.q, &qinv, nullptr) == BIGINT_OK &&
      !bigint_is_zero(&qinv)) {
    return true;
  }
  return bigint_inverse_mod(&key.q, &key.p, &qinv) == BIGINT_OK && bigint_mod(&qinv, &key.p, &qinv) == BIGINT_OK;
}

// x^exponent mod the modulus (exponent of exp_words words), x given as
// 2 x words words below m R; the plain result in r.
void pow_of_wide(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x_wide, const uint64_t* exponent,
                 int exp_words) {
  secret_words<kMax> base;
  montgomery_to(mod, base, x_wide);
  montgomery_pow(mod, r, base, exponent, exp_words);
  montgomery_from(mod, r, r);
}

// out (words + 1 words) = d + k (m - 1) for the odd prime m and a fresh
// random k: the same power mod m (x^(m-1) = 1 for x not divisible by m,
// and 0 stays 0), with a different exponent each time, so what the
// exponentiation leaks of its exponent is of no use from one operation to
// the next.
void blinded_exponent(const montgomery_modulus& mod, uint64_t* out, const uint64_t* d) {
  uint64_t k = 0;
  random_fill(&k, sizeof k);
  uint64_t carry = 0;
  for (int j = 0; j < mod.words; ++j) {
    const uint64_t m_minus_1 = j == 0 ? mod.m[0] & ~uint64_t(1) : mod.m[j];
    const unsigned __int128 t = (unsigned __int128)m_minus_1 * k + d[j] + carry;
    out[j] = uint64_t(t);
    carry = uint64_t(t >> 64);
  }
  out[mod.words] = carry;
}

// Whether y^e mod N equals x mod N (y as big-endian bytes of k).
bool matches_public(const rsa_key& key, const unsigned char* y, const bigint& x, int k) {
  bigint y_value;
  bigint_init(&y_value);
  unsigned char got[kMaxBytes], want[kMaxBytes] = {};
  if (k > kMaxBytes || bigint_from_bytes(&y_value, y, k) != BIGINT_OK) return false;
  if (!rsa_public_block(key, y_value, got, k)) return true;  // nothing to check with
  if (bigint_compare(&x, &key.N) != BIGINT_EQ) bigint_to_bytes(&x, want + (k - bigint_byte_size(&x)));
  unsigned char diff = 0;
  for (int i = 0; i < k; ++i) diff |= got[i] ^ want[i];
  return diff == 0;
}

}  // namespace

bool rsa_public_block(const rsa_key& key, const bigint& x, unsigned char* out, int k) {
  montgomery_modulus mod;
  if (bigint_is_zero(&key.e) || montgomery_set_modulus(mod, key.N) != BIGINT_OK) return false;
  const int n = mod.words;
  uint64_t wide[2 * kMax], base[kMax], y[kMax];
  if (ifma_takes(mod) && bigint_compare(&x, &key.N) != BIGINT_GT && words_from_bigint(y, n, x)) {
    // x <= N: no reduction first.
    ifma_pow_public(mod, y, y, key.e);
  } else {
    if (!words_from_bigint(wide, 2 * n, x)) return false;
    montgomery_to(mod, base, wide);
    montgomery_pow_public(mod, y, base, key.e);
    montgomery_from(mod, y, y);
  }
  words_to_bytes(y, n, out, k);
  return true;
}

bool rsa_private_block_plain(const rsa_key& key, const bigint& x, unsigned char* out, int k) {
  if (bigint_is_zero(&key.d)) return false;
  montgomery_modulus mod;
  if (montgomery_set_modulus(mod, key.N) != BIGINT_OK) return plain_general(key, x, out, k);
  const int n = mod.words;
  secret_words<kMax> d, y;
  secret_words<2 * kMax> wide;
  if (!words_from_bigint(d, n, key.d) || !words_from_bigint(wide, 2 * n, x)) return false;
  pow_of_wide(mod, y, wide, d, n);
  words_to_bytes(y, n, out, k);
  return true;
}

bool rsa_private_block_crt(const rsa_key& key, const bigint& x, unsigned char* out, int k) {
  if (bigint_is_zero(&key.p) || bigint_is_zero(&key.q) || bigint_is_zero(&key.dP) || bigint_is_zero(&key.dQ)) {
    return false;
  }
  secret_modulus P, Q;
  if (montgomery_set_modulus(P, key.p) != BIGINT_OK || montgomery_set_modulus(Q, key.q) != BIGINT_OK) return false;
  const int np = P.words, nq = Q.words;
  // x <= N = p q must be below p R_p and q R_q, and p x q must hold the
  // result.
  if (Q.bits > 64 * np || P.bits > 64 * nq || 8 * (np + nq) < k) return false;
  bigint qinv;
  bigint_init(&qinv);
  secret_words<kMax> dp, dq, coefficient, m1, m2, h;
  secret_words<kMax + 1> exponent;
  secret_words<2 * kMax> wide, y;
  if (!crt_coefficient(key, qinv) || !words_from_bigint(coefficient, np, qinv) || !words_from_bigint(dp, np, key.dP) ||
      !words_from_bigint(dq, nq, key.dQ)) {
    bigint_set_zero(&qinv);
    return false;
  }
  bigint_set_zero(&qinv);
  // m1 = x^dP mod p, m2 = x^dQ mod q, the two at once.
  secret_words<kMax> base_p, base_q;
  secret_words<kMax + 1> exponent_q;
  if (!words_from_bigint(wide, 2 * np, x)) return false;
  montgomery_to(P, base_p, wide);
  if (!words_from_bigint(wide, 2 * nq, x)) return false;
  montgomery_to(Q, base_q, wide);
  blinded_exponent(P, exponent, dp);
  blinded_exponent(Q, exponent_q, dq);
  // Both exponents as wide as the longer one.
  const int exp_words = (np > nq ? np : nq) + 1;
  montgomery_pow_pair(P, m1, base_p, exponent, Q, m2, base_q, exponent_q, exp_words);
  montgomery_from(P, m1, m1);
  montgomery_from(Q, m2, m2);
  // h = (m1 - m2) q^-1 mod p, with m2 (below q < R_p) taken mod p and the
  // coefficient in Montgomery form.
  for (int j = 0; j < 2 * np; ++j) wide[j] = j < nq ? m2[j] : 0;
  montgomery_reduce_wide(P, h, wide);  // m2 / R
  montgomery_mul(P, h, h, P.rr);       // m2 mod p
  montgomery_sub(P, h, m1, h);
  for (int j = 0; j < 2 * np; ++j) wide[j] = j < np ? coefficient[j] : 0;
  montgomery_to(P, coefficient, wide);
  montgomery_mul(P, h, h, coefficient);
  // y = m2 + h q.
  secret_words<kMax> qw;
  words_from_bigint(qw, nq, key.q);
  for (int j = 0; j < np + nq; ++j) y[j] = 0;
  for (int i = 0; i < np; ++i) {
    uint64_t c = 0;
    for (int j = 0; j < nq; ++j) {
      const unsigned __int128 t = (unsigned __int128)h[i] * qw[j] + y[i + j] + c;
      y[i + j] = uint64_t(t);
      c = uint64_t(t >> 64);
    }
    y[i + nq] = c;
  }
  uint64_t c = 0;
  for (int j = 0; j < np + nq; ++j) {
    const unsigned __int128 t = (unsigned __int128)y[j] + (j < nq ? m2[j] : 0) + c;
    y[j] = uint64_t(t);
    c = uint64_t(t >> 64);
  }
  words_to_bytes(y, np + nq, out, k);
  return true;
}

bool rsa_private_block(const rsa_key& key, const bigint& x, unsigned char* out, int k) {
  if (rsa_private_block_crt(key, x, out, k)) {
    if (matches_public(key, out, x, k)) return true;
    memset(out, 0, size_t(k));
  }
  return rsa_private_block_plain(key, x, out, k);
}
