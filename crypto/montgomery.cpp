// Constant-time Montgomery arithmetic on 64-bit words (HAC 14.32 and 14.36:
// the product or square by rows, then the reduction by rows), and a
// fixed-window exponentiation over it.
//
// Every loop runs as often as the modulus is long; conditional steps are
// done by masks, and the window table is read in full at each window.

#include "crypto/montgomery.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "crypto/bigint_priv.h"
#include "crypto/montgomery_fixed.h"
#include "crypto/montgomery_ifma.h"

namespace {

using u128 = unsigned __int128;
constexpr int kMax = MONTGOMERY_MAX_WORDS;
constexpr int kWindow = MONTGOMERY_WINDOW;
constexpr int kTable = 1 << kWindow;

// Hides a value from the optimiser, so that a mask stays a mask and is not
// turned back into a branch.
inline uint64_t opaque(uint64_t v) {
  __asm__("" : "+r"(v));
  return v;
}

// All ones when v is 0, else 0.
inline uint64_t zero_mask(uint64_t v) { return opaque(((v | (0 - v)) >> 63) - 1); }

// r = t - m when that does not borrow, else t; t has n words and a top
// word of 0 or 1, and t < 2m.
inline void final_subtract(const uint64_t* t, uint64_t top, const uint64_t* m, int n, uint64_t* r) {
  uint64_t d[kMax];
  uint64_t borrow = 0;
  for (int j = 0; j < n; ++j) {
    u128 x = u128(t[j]) - m[j] - borrow;
    d[j] = uint64_t(x);
    borrow = uint64_t(x >> 64) & 1;
  }
  // The subtraction borrowed overall when the top word could not pay.
  const uint64_t keep = opaque(0 - (borrow & (top ^ 1)));
  for (int j = 0; j < n; ++j) r[j] = (t[j] & keep) | (d[j] & ~keep);
}

// t[0 .. n-1] += w x v[0 .. n-1]; the carry word out. n >= 1.
inline uint64_t mul_add_row_portable(uint64_t* t, const uint64_t* v, int n, uint64_t w) {
  uint64_t c = 0;
  for (int j = 0; j < n; ++j) {
    const u128 p = u128(w) * v[j] + t[j] + c;
    t[j] = uint64_t(p);
    c = uint64_t(p >> 64);
  }
  return c;
}

#if defined(__x86_64__)
// The same with MULX and the two carry chains of ADCX and ADOX (BMI2 and
// ADX): the low word of each product goes into its word by one chain, the
// high word into the next by the other; four words a turn. MOV, LEA and
// JRCXZ keep the flags.
inline uint64_t mul_add_row_adx(uint64_t* t, const uint64_t* v, int n, uint64_t w) {
  uint64_t carry = 0, lo, hi, acc;
  long blocks = n / 4, rest = n % 4;
  __asm__ volatile(
      "xor %[acc], %[acc]\n\t"
      "jrcxz 3f\n\t"
      "1:\n\t"
      "mulx (%[v]), %[lo], %[hi]\n\t"
      "mov (%[t]), %[acc]\n\t"
      "adox %[lo], %[acc]\n\t"
      "adcx %[carry], %[acc]\n\t"
      "mov %[acc], (%[t])\n\t"
      "mulx 8(%[v]), %[lo], %[carry]\n\t"
      "mov 8(%[t]), %[acc]\n\t"
      "adox %[lo], %[acc]\n\t"
      "adcx %[hi], %[acc]\n\t"
      "mov %[acc], 8(%[t])\n\t"
      "mulx 16(%[v]), %[lo], %[hi]\n\t"
      "mov 16(%[t]), %[acc]\n\t"
      "adox %[lo], %[acc]\n\t"
      "adcx %[carry], %[acc]\n\t"
      "mov %[acc], 16(%[t])\n\t"
      "mulx 24(%[v]), %[lo], %[carry]\n\t"
      "mov 24(%[t]), %[acc]\n\t"
      "adox %[lo], %[acc]\n\t"
      "adcx %[hi], %[acc]\n\t"
      "mov %[acc], 24(%[t])\n\t"
      "lea 32(%[v]), %[v]\n\t"
      "lea 32(%[t]), %[t]\n\t"
      "lea -1(%[count]), %[count]\n\t"
      "jrcxz 3f\n\t"
      "jmp 1b\n\t"
      "3:\n\t"
      "mov %[rest], %[count]\n\t"
      "jrcxz 5f\n\t"
      "4:\n\t"
      "mulx (%[v]), %[lo], %[hi]\n\t"
      "mov (%[t]), %[acc]\n\t"
      "adox %[lo], %[acc]\n\t"
      "adcx %[carry], %[acc]\n\t"
      "mov %[acc], (%[t])\n\t"
      "mov %[hi], %[carry]\n\t"
      "lea 8(%[v]), %[v]\n\t"
      "lea 8(%[t]), %[t]\n\t"
      "lea -1(%[count]), %[count]\n\t"
      "jrcxz 5f\n\t"
      "jmp 4b\n\t"
      "5:\n\t"
      "mov $0, %[acc]\n\t"
      "adcx %[acc], %[carry]\n\t"
      "adox %[acc], %[carry]\n\t"
      : [t] "+r"(t), [v] "+r"(v), [count] "+c"(blocks), [carry] "+r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi),
        [acc] "=&r"(acc)
      : "d"(w), [rest] "r"(rest)
      : "cc", "memory");
  return carry;
}

bool processor_has_adx() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & (1u << 8)) != 0 && (b & (1u << 19)) != 0;  // BMI2, ADX
}
#endif

bool instructions_allowed = true;

bool use_adx() {
#if defined(__x86_64__)
  static const bool present = processor_has_adx();
  return present && instructions_allowed;
#else
  return false;
#endif
}

inline uint64_t mul_add_row(uint64_t* t, const uint64_t* v, int n, uint64_t w, bool adx) {
#if defined(__x86_64__)
  if (adx) return mul_add_row_adx(t, v, n, w);
#endif
  (void)adx;
  return mul_add_row_portable(t, v, n, w);
}

// r = t / R mod m for t of 2n words below m R (t is overwritten).
void reduce_rows(const montgomery_modulus& mod, uint64_t* r, uint64_t* t, bool adx) {
  const int n = mod.words;
  uint64_t top = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t c = mul_add_row(t + i, mod.m, n, t[i] * mod.m0inv, adx);
    const u128 s = u128(t[i + n]) + c + top;
    t[i + n] = uint64_t(s);
    top = uint64_t(s >> 64);
  }
  final_subtract(t + n, top, mod.m, n, r);
}

// The product by rows, then its reduction.
void mul_rows(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  const int n = mod.words;
  const bool adx = use_adx();
  if (adx && fixed_takes(n)) {
    fixed_mul(mod, r, a, b);
    return;
  }
  uint64_t t[2 * kMax];
  for (int j = 0; j < n; ++j) t[j] = 0;
  for (int i = 0; i < n; ++i) t[i + n] = mul_add_row(t + i, b, n, a[i], adx);
  reduce_rows(mod, r, t, adx);
}

void reduce_wide(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x) {
  uint64_t t[2 * kMax];
  memcpy(t, x, sizeof(uint64_t) * size_t(2 * mod.words));
  reduce_rows(mod, r, t, use_adx());
}

// Squaring: the cross products once, doubled, plus the squares, then the
// reduction.
void square(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a) {
  const int n = mod.words;
  const bool adx = use_adx();
  if (adx && fixed_takes(n)) {
    fixed_square(mod, r, a);
    return;
  }
  uint64_t t[2 * kMax];
  for (int j = 0; j < 2 * n; ++j) t[j] = 0;
  for (int i = 0; i + 1 < n; ++i) t[i + n] = mul_add_row(t + 2 * i + 1, a + i + 1, n - 1 - i, a[i], adx);
  uint64_t carry = 0;
  for (int j = 0; j < 2 * n; ++j) {
    const uint64_t v = t[j];
    t[j] = (v << 1) | carry;
    carry = v >> 63;
  }
  uint64_t c = 0;
  for (int i = 0; i < n; ++i) {
    const u128 sq = u128(a[i]) * a[i];
    u128 s = u128(t[2 * i]) + uint64_t(sq) + c;
    t[2 * i] = uint64_t(s);
    s = u128(t[2 * i + 1]) + uint64_t(sq >> 64) + uint64_t(s >> 64);
    t[2 * i + 1] = uint64_t(s);
    c = uint64_t(s >> 64);
  }
  reduce_rows(mod, r, t, adx);  // a^2 < m R
}

// x = 2x mod m for x < m.
void double_mod(const montgomery_modulus& mod, uint64_t* x) {
  const int n = mod.words;
  uint64_t t[kMax];
  uint64_t carry = 0;
  for (int j = 0; j < n; ++j) {
    t[j] = (x[j] << 1) | carry;
    carry = x[j] >> 63;
  }
  final_subtract(t, carry, mod.m, n, x);
}

typedef uint64_t pair __attribute__((vector_size(16)));
typedef uint64_t quad __attribute__((vector_size(32)));

// r = table[index], reading every entry; a vector of V words at a time (V
// divides n).
template <typename vec, int V = sizeof(vec) / 8>
__attribute__((always_inline)) inline void select_vectors(uint64_t* r, const uint64_t (&table)[kTable][kMax], int n, uint64_t index) {
  vec acc[kMax / V] = {};
  const int count = n / V;
  for (int k = 0; k < kTable; ++k) {
    const uint64_t mask = zero_mask(uint64_t(k) ^ index);
    vec masks;
    for (int i = 0; i < V; ++i) masks[i] = mask;
    for (int j = 0; j < count; ++j) {
      vec v;
      memcpy(&v, &table[k][V * j], sizeof v);
      acc[j] |= v & masks;
    }
  }
  memcpy(r, acc, sizeof(uint64_t) * size_t(n));
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void select_avx2(uint64_t* r, const uint64_t (&table)[kTable][kMax], int n,
                                                 uint64_t index) {
  select_vectors<quad>(r, table, n, index);
}

bool processor_has_avx2() {
  static const bool present = __builtin_cpu_supports("avx2") != 0;
  return present;
}
#endif

// Two words at a time, or four with AVX2; the odd word by itself.
void select_entry(uint64_t* r, const uint64_t (&table)[kTable][kMax], int n, uint64_t index) {
#if defined(__x86_64__)
  if (n % 4 == 0 && processor_has_avx2() && instructions_allowed) {
    select_avx2(r, table, n, index);
    return;
  }
#endif
  select_vectors<pair>(r, table, n - n % 2, index);
  if (n % 2 != 0) {
    uint64_t tail = 0;
    for (int k = 0; k < kTable; ++k) tail |= table[k][n - 1] & zero_mask(uint64_t(k) ^ index);
    r[n - 1] = tail;
  }
}

}  // namespace

int montgomery_set_modulus(montgomery_modulus& mod, const bigint& m) {
  if (m.sign == BIGINT_NEG || !bigint_is_odd(&m) || bigint_compare_digit(&m, 1) != BIGINT_GT) return BIGINT_ERR_VALUE;
  const int bits = bigint_bit_length(&m);
  const int n = (bits + 63) / 64;
  if (n > kMax) return BIGINT_ERR_VALUE;
  mod.words = n;
  mod.bits = bits;
  if (!words_from_bigint(mod.m, n, m)) return BIGINT_ERR_VALUE;
  // Newton's iteration doubles the correct low bits: 3 (m is odd), 6, ... 96.
  uint64_t inv = mod.m[0];
  for (int i = 0; i < 5; ++i) inv *= 2 - mod.m[0] * inv;
  mod.m0inv = 0 - inv;
  // R mod m from 2^(bits - 1) < m by doublings.
  uint64_t* x = mod.one;
  for (int j = 0; j < n; ++j) x[j] = 0;
  x[(bits - 1) / 64] = uint64_t(1) << ((bits - 1) % 64);
  for (int i = bits - 1; i < 64 * n; ++i) double_mod(mod, x);
  // R^2 = R 2^(64n): 64n = a 2^s; R 2^a by doublings, then each Montgomery
  // squaring doubles the power of two. A doubling costs about a
  // thirtieth of a squaring: a is kept at 32 or more.
  int a = 64 * n, s = 0;
  while ((a & 1) == 0 && a > 32) {
    a >>= 1;
    ++s;
  }
  memcpy(mod.rr, mod.one, sizeof(uint64_t) * size_t(n));
  for (int i = 0; i < a; ++i) double_mod(mod, mod.rr);
  for (int i = 0; i < s; ++i) square(mod, mod.rr, mod.rr);
  montgomery_mul(mod, mod.rrr, mod.rr, mod.rr);
  return BIGINT_OK;
}

bool words_from_bigint(uint64_t* w, int n, const bigint& a) {
  for (int j = 0; j < n; ++j) w[j] = 0;
  for (int i = 0; i < a.used; ++i) {
    const uint64_t d = a.digits[i];
    const int pos = BIGINT_DIGIT_BITS * i;
    const int word = pos / 64, off = pos % 64;
    if (word >= n) {
      if (d != 0) return false;
      continue;
    }
    w[word] |= d << off;
    if (off > 64 - BIGINT_DIGIT_BITS) {
      const uint64_t high = d >> (64 - off);
      if (word + 1 < n) {
        w[word + 1] |= high;
      } else if (high != 0) {
        return false;
      }
    }
  }
  return true;
}

void words_to_bigint(const uint64_t* w, int n, bigint& a) {
  const int digits = (64 * n + BIGINT_DIGIT_BITS - 1) / BIGINT_DIGIT_BITS;
  bigint_set_zero(&a);
  if (bigint_reserve(&a, digits) != BIGINT_OK) return;
  for (int i = 0; i < digits; ++i) {
    const int pos = BIGINT_DIGIT_BITS * i;
    const int word = pos / 64, off = pos % 64;
    uint64_t v = w[word] >> off;
    if (off > 64 - BIGINT_DIGIT_BITS && word + 1 < n) v |= w[word + 1] << (64 - off);
    a.digits[i] = uint32_t(v) & BIGINT_MASK;
  }
  a.used = digits;
  a.sign = BIGINT_ZPOS;
  bigint_trim(&a);
}

void words_from_bytes(uint64_t* w, int n, const unsigned char* bytes, int len) {
  for (int j = 0; j < n; ++j) w[j] = 0;
  if (len > 8 * n) len = 8 * n;
  for (int i = 0; i < len; ++i) w[i / 8] |= uint64_t(bytes[len - 1 - i]) << (8 * (i % 8));
}

void words_to_bytes(const uint64_t* w, int n, unsigned char* bytes, int len) {
  for (int i = 0; i < len; ++i) bytes[len - 1 - i] = i / 8 < n ? uint8_t(w[i / 8] >> (8 * (i % 8))) : 0;
}

void montgomery_mul(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  mul_rows(mod, r, a, b);
}

void montgomery_allow_instructions(bool allowed) { instructions_allowed = allowed; }

bool montgomery_instructions_allowed() { return instructions_allowed; }

uint64_t montgomery_window(const uint64_t* e, int words, int at) {
  const int word = at / 64, off = at % 64;
  uint64_t v = word < words ? e[word] >> off : 0;
  if (off + kWindow > 64 && word + 1 < words) v |= e[word + 1] << (64 - off);
  return v & (kTable - 1);
}

void montgomery_two_power(const montgomery_modulus& mod, uint64_t* r, int e) {
  const int n = mod.words;
  if (e >= 128 * n && e - 128 * n <= 128) {
    // By doublings of R^2 mod m.
    memcpy(r, mod.rr, sizeof(uint64_t) * size_t(n));
    for (int i = 128 * n; i < e; ++i) double_mod(mod, r);
    return;
  }
  // 2^e = (2^(e - 64n) in Montgomery form): 2^(e - 64n) = a 2^s with a odd
  // by doublings of R mod m, then s squarings.
  int a = e - 64 * n, s = 0;
  while (a > 0 && (a & 1) == 0) {
    a >>= 1;
    ++s;
  }
  memcpy(r, mod.one, sizeof(uint64_t) * size_t(mod.words));
  for (int i = 0; i < a; ++i) double_mod(mod, r);
  for (int i = 0; i < s; ++i) square(mod, r, r);
}

void montgomery_reduce_wide(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x) { reduce_wide(mod, r, x); }

void montgomery_to(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x) {
  uint64_t t[kMax];
  reduce_wide(mod, t, x);          // x / R
  montgomery_mul(mod, r, t, mod.rrr);  // x / R x R^3 / R
}

void montgomery_from(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a) {
  uint64_t one[kMax] = {1};
  montgomery_mul(mod, r, a, one);
}

void montgomery_sub(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  const int n = mod.words;
  uint64_t d[kMax];
  uint64_t borrow = 0;
  for (int j = 0; j < n; ++j) {
    const u128 x = u128(a[j]) - b[j] - borrow;
    d[j] = uint64_t(x);
    borrow = uint64_t(x >> 64) & 1;
  }
  const uint64_t add = opaque(0 - borrow);
  uint64_t carry = 0;
  for (int j = 0; j < n; ++j) {
    const u128 s = u128(d[j]) + (mod.m[j] & add) + carry;
    r[j] = uint64_t(s);
    carry = uint64_t(s >> 64);
  }
}

namespace {

// The exponentiation on 64-bit words.
void pow_words(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const uint64_t* e, int exp_words) {
  const int n = mod.words;
  uint64_t table[kTable][kMax];
  memcpy(table[0], mod.one, sizeof(uint64_t) * size_t(n));
  memcpy(table[1], base, sizeof(uint64_t) * size_t(n));
  for (int k = 2; k < kTable; ++k) {
    if (k % 2 == 0) {
      square(mod, table[k], table[k / 2]);
    } else {
      montgomery_mul(mod, table[k], table[k - 1], base);
    }
  }
  const int windows = (64 * exp_words + kWindow - 1) / kWindow;
  uint64_t acc[kMax], entry[kMax];
  select_entry(acc, table, n, montgomery_window(e, exp_words, (windows - 1) * kWindow));
  for (int w = windows - 2; w >= 0; --w) {
    for (int i = 0; i < kWindow; ++i) square(mod, acc, acc);
    select_entry(entry, table, n, montgomery_window(e, exp_words, w * kWindow));
    montgomery_mul(mod, acc, acc, entry);
  }
  memcpy(r, acc, sizeof(uint64_t) * size_t(n));
  memset(table, 0, sizeof table);
}

// The exponentiation on 52-bit digits, count (1 or 2) at once: out of
// Montgomery form and back.
void pow_digits(int count, const montgomery_modulus* const mod[], uint64_t* const r[], const uint64_t* const base[],
                const uint64_t* const e[], int exp_words) {
  uint64_t plain[2][kMax];
  uint64_t* out[2] = {plain[0], plain[1]};
  const uint64_t* in[2] = {plain[0], plain[1]};
  for (int k = 0; k < count; ++k) montgomery_from(*mod[k], plain[k], base[k]);
  ifma_pow(count, mod, out, in, e, exp_words);
  for (int k = 0; k < count; ++k) montgomery_mul(*mod[k], r[k], plain[k], mod[k]->rr);
  volatile uint64_t* wipe = &plain[0][0];
  for (size_t i = 0; i < sizeof plain / sizeof plain[0][0]; ++i) wipe[i] = 0;
}

}  // namespace

void montgomery_pow(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const uint64_t* e,
                    int exp_words) {
  if (ifma_takes(mod)) {
    const montgomery_modulus* mods[1] = {&mod};
    uint64_t* out[1] = {r};
    const uint64_t* in[1] = {base};
    const uint64_t* exps[1] = {e};
    pow_digits(1, mods, out, in, exps, exp_words);
    return;
  }
  pow_words(mod, r, base, e, exp_words);
}

void montgomery_pow_pair(const montgomery_modulus& m1, uint64_t* r1, const uint64_t* base1, const uint64_t* e1,
                         const montgomery_modulus& m2, uint64_t* r2, const uint64_t* base2, const uint64_t* e2,
                         int exp_words) {
  if (ifma_takes(m1) && ifma_takes(m2)) {
    const montgomery_modulus* mods[2] = {&m1, &m2};
    uint64_t* out[2] = {r1, r2};
    const uint64_t* in[2] = {base1, base2};
    const uint64_t* exps[2] = {e1, e2};
    pow_digits(2, mods, out, in, exps, exp_words);
    return;
  }
  montgomery_pow(m1, r1, base1, e1, exp_words);
  montgomery_pow(m2, r2, base2, e2, exp_words);
}

void montgomery_pow_public(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const bigint& e) {
  const int n = mod.words;
  if (ifma_takes(mod)) {
    uint64_t plain[kMax];
    montgomery_from(mod, plain, base);
    ifma_pow_public(mod, plain, plain, e);
    montgomery_mul(mod, r, plain, mod.rr);
    return;
  }
  uint64_t acc[kMax];
  memcpy(acc, mod.one, sizeof(uint64_t) * size_t(n));
  for (int bit = bigint_bit_length(&e) - 1; bit >= 0; --bit) {
    square(mod, acc, acc);
    if ((e.digits[bit / BIGINT_DIGIT_BITS] >> (bit % BIGINT_DIGIT_BITS)) & 1) montgomery_mul(mod, acc, acc, base);
  }
  memcpy(r, acc, sizeof(uint64_t) * size_t(n));
}

void montgomery_wipe(montgomery_modulus& mod) {
  volatile unsigned char* v = reinterpret_cast<volatile unsigned char*>(&mod);
  for (size_t i = 0; i < sizeof mod; ++i) v[i] = 0;
}

int bigint_pow_mod_ct(const bigint* g, const bigint* x, const bigint* p, bigint* y) {
  montgomery_modulus mod;
  BI_TRY(montgomery_set_modulus(mod, *p));
  const int n = mod.words;
  uint64_t e[kMax];
  if (!words_from_bigint(e, n, *x)) return BIGINT_ERR_VALUE;
  // A base outside 0 .. p - 1 is reduced first (its value is then not
  // protected by this function).
  bigint_temp reduced(p->used);
  const bigint* base = g;
  if (g->sign == BIGINT_NEG || bigint_compare_magnitude(g, p) != BIGINT_LT) {
    BI_TRY(bigint_mod(g, p, &reduced));
    base = &reduced;
  }
  uint64_t wide[2 * kMax], b[kMax], out[kMax];
  if (!words_from_bigint(wide, 2 * n, *base)) return BIGINT_ERR_VALUE;
  montgomery_to(mod, b, wide);
  montgomery_pow(mod, out, b, e, n);
  montgomery_from(mod, out, out);
  words_to_bigint(out, n, *y);
  return BIGINT_OK;
}
