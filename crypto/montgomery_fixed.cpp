// Montgomery multiplication by columns (product scanning with the
// reduction interleaved): column k gathers a[i] b[k-i] and u[i] m[k-i]
// into three words r2:r1:r0; below the modulus' length u[k] is chosen to
// clear r0, above it r0 is a word of the result. A square adds its cross
// products once and doubles them. The loops have constant bounds and are
// unrolled whole.

#include "crypto/montgomery_fixed.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
#define FIXED_TARGET __attribute__((target("bmi2,adx"), always_inline))

// Hides a value from the optimiser, so that a mask stays a mask.
inline uint64_t opaque(uint64_t v) {
  __asm__("" : "+r"(v));
  return v;
}

// r2:r1:r0 += x y. In assembly: the compiler's own carry code shuffles
// registers.
FIXED_TARGET inline void mac(uint64_t& r0, uint64_t& r1, uint64_t& r2, uint64_t x, const uint64_t& y) {
  uint64_t lo, hi;
  __asm__(
      "mulx %[y], %[lo], %[hi]\n\t"
      "add %[lo], %[r0]\n\t"
      "adc %[hi], %[r1]\n\t"
      "adc $0, %[r2]"
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : "d"(x), [y] "m"(y)
      : "cc");
}

// r2:r1:r0 += s2:s1:s0.
FIXED_TARGET inline void add3(uint64_t& r0, uint64_t& r1, uint64_t& r2, uint64_t s0, uint64_t s1, uint64_t s2) {
  unsigned long long t0, t1, t2;
  unsigned char c = _addcarry_u64(0, r0, s0, &t0);
  c = _addcarry_u64(c, r1, s1, &t1);
  _addcarry_u64(c, r2, s2, &t2);
  r0 = t0;
  r1 = t1;
  r2 = t2;
}

// The reduction's share of column k and the step to the next column:
// u[k] chosen below N, a result word at and above it.
template <int N>
FIXED_TARGET inline void reduce_column(int k, const uint64_t* m, uint64_t m0inv, uint64_t* u, uint64_t* t,
                                       uint64_t& r0, uint64_t& r1, uint64_t& r2) {
  const int first = k < N ? 0 : k - N + 1;
  const int last = k < N ? k - 1 : N - 1;
#pragma GCC unroll 64
  for (int i = first; i <= last; ++i) mac(r0, r1, r2, u[i], m[k - i]);
  if (k < N) {
    u[k] = r0 * m0inv;
    mac(r0, r1, r2, u[k], m[0]);  // r0 is now 0
  } else {
    t[k - N] = r0;
  }
  r0 = r1;
  r1 = r2;
  r2 = 0;
}

// r = t - m when that does not borrow, else t (t below 2m, top its
// carry word, 0 or 1).
template <int N>
FIXED_TARGET inline void subtract_once(uint64_t* r, const uint64_t* t, uint64_t top, const uint64_t* m) {
  uint64_t d[N];
  unsigned char borrow = 0;
#pragma GCC unroll 64
  for (int j = 0; j < N; ++j) {
    unsigned long long x;
    borrow = _subborrow_u64(borrow, t[j], m[j], &x);
    d[j] = x;
  }
  const uint64_t keep = opaque(0 - (uint64_t(borrow) & (top ^ 1)));
#pragma GCC unroll 64
  for (int j = 0; j < N; ++j) r[j] = (t[j] & keep) | (d[j] & ~keep);
}

template <int N>
__attribute__((target("bmi2,adx"))) void mul_columns(const montgomery_modulus& mod, uint64_t* r,
                                                      const uint64_t* a, const uint64_t* b) {
  uint64_t u[N], t[N];
  uint64_t r0 = 0, r1 = 0, r2 = 0;
#pragma GCC unroll 128
  for (int k = 0; k < 2 * N; ++k) {
    const int first = k < N ? 0 : k - N + 1;
    const int last = k < N ? k : N - 1;
#pragma GCC unroll 64
    for (int i = first; i <= last; ++i) mac(r0, r1, r2, a[i], b[k - i]);
    reduce_column<N>(k, mod.m, mod.m0inv, u, t, r0, r1, r2);
  }
  subtract_once<N>(r, t, r0, mod.m);
}

template <int N>
__attribute__((target("bmi2,adx"))) void square_columns(const montgomery_modulus& mod, uint64_t* r,
                                                         const uint64_t* a) {
  uint64_t u[N], t[N];
  uint64_t r0 = 0, r1 = 0, r2 = 0;
#pragma GCC unroll 128
  for (int k = 0; k < 2 * N; ++k) {
    const int first = k < N ? 0 : k - N + 1;
    uint64_t s0 = 0, s1 = 0, s2 = 0;
#pragma GCC unroll 64
    for (int i = first; i < k - i; ++i) mac(s0, s1, s2, a[i], a[k - i]);
    add3(r0, r1, r2, s0 << 1, (s1 << 1) | (s0 >> 63), (s2 << 1) | (s1 >> 63));
    if (k % 2 == 0 && k / 2 < N) mac(r0, r1, r2, a[k / 2], a[k / 2]);
    reduce_column<N>(k, mod.m, mod.m0inv, u, t, r0, r1, r2);
  }
  subtract_once<N>(r, t, r0, mod.m);
}
#endif

}  // namespace

bool fixed_takes(int words) {
#if defined(__x86_64__)
  return words == 8 || words == 16 || words == 32;
#else
  (void)words;
  return false;
#endif
}

void fixed_mul(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b) {
#if defined(__x86_64__)
  if (mod.words == 8) {
    mul_columns<8>(mod, r, a, b);
  } else if (mod.words == 16) {
    mul_columns<16>(mod, r, a, b);
  } else {
    mul_columns<32>(mod, r, a, b);
  }
#else
  (void)mod, (void)r, (void)a, (void)b;
#endif
}

void fixed_square(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a) {
#if defined(__x86_64__)
  if (mod.words == 8) {
    square_columns<8>(mod, r, a);
  } else if (mod.words == 16) {
    square_columns<16>(mod, r, a);
  } else {
    square_columns<32>(mod, r, a);
  }
#else
  (void)mod, (void)r, (void)a;
#endif
}
