// Montgomery multiplication on 52-bit digits, eight to a 512-bit vector
// (Gueron and Krasnov's "almost Montgomery multiplication"): for each digit
// b[i] of one factor the low and high 52-bit halves of a x b[i] and of
// m x y (y making the lowest digit vanish) are added into 64-bit lanes,
// and the lanes move down one digit. Lanes never overflow (at most 40
// digits add four halves each per step), so carries are taken once at the
// end. Results stay below 2m, for inputs below 2m and 4m < R; the last
// step brings them below m.

#include "crypto/montgomery_ifma.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
constexpr int kDigitBits = 52;
constexpr uint64_t kDigitMask = (uint64_t(1) << kDigitBits) - 1;
constexpr int kLanes = 8;
constexpr int kMaxVectors = 5;
constexpr int kMaxDigits = kLanes * kMaxVectors;  // 2080 bits
constexpr int kWindow = MONTGOMERY_WINDOW;
constexpr int kTable = 1 << kWindow;

// The modulus in digits, R = 2^(52 x digits).
struct digit_modulus {
  int digits = 0;
  alignas(64) uint64_t m[kMaxDigits] = {};
  alignas(64) uint64_t rr[kMaxDigits] = {};  // R^2 mod m
  uint64_t k0 = 0;                           // -1/m mod 2^52
};

// A number of digits, padded with zero digits to whole vectors.
struct alignas(64) digit_number {
  uint64_t d[kMaxDigits];
};

int digits_for(int bits) { return (bits + 2 + kDigitBits - 1) / kDigitBits; }

void to_digits(digit_number& out, int count, const uint64_t* w, int n) {
  for (int i = 0; i < kMaxDigits; ++i) {
    const int pos = kDigitBits * i, word = pos / 64, off = pos % 64;
    uint64_t v = 0;
    if (i < count && word < n) {
      v = w[word] >> off;
      if (off > 64 - kDigitBits && word + 1 < n) v |= w[word + 1] << (64 - off);
    }
    out.d[i] = v & kDigitMask;
  }
}

void from_digits(uint64_t* w, int n, const digit_number& in, int count) {
  for (int j = 0; j < n; ++j) w[j] = 0;
  for (int i = 0; i < count; ++i) {
    const int pos = kDigitBits * i, word = pos / 64, off = pos % 64;
    if (word < n) w[word] |= in.d[i] << off;
    if (off > 64 - kDigitBits && word + 1 < n) w[word + 1] |= in.d[i] >> (64 - off);
  }
}

void set_up(digit_modulus& dm, const montgomery_modulus& mod) {
  dm.digits = digits_for(mod.bits);
  digit_number d;
  to_digits(d, dm.digits, mod.m, mod.words);
  memcpy(dm.m, d.d, sizeof dm.m);
  dm.k0 = mod.m0inv & kDigitMask;
  uint64_t rr[MONTGOMERY_MAX_WORDS];
  montgomery_two_power(mod, rr, 2 * kDigitBits * dm.digits);
  to_digits(d, dm.digits, rr, mod.words);
  memcpy(dm.rr, d.d, sizeof dm.rr);
}

// Hides a value from the optimiser, so that a mask stays a mask.
inline uint64_t opaque(uint64_t v) {
  __asm__("" : "+r"(v));
  return v;
}

// x = x - m when that does not borrow, else x unchanged (x below 2m).
void reduce_once(const digit_modulus& dm, digit_number& x) {
  digit_number d;
  uint64_t borrow = 0;
  for (int j = 0; j < dm.digits; ++j) {
    const uint64_t t = x.d[j] - dm.m[j] - borrow;
    d.d[j] = t & kDigitMask;
    borrow = t >> 63;
  }
  const uint64_t keep = opaque(0 - borrow);
  for (int j = 0; j < dm.digits; ++j) x.d[j] = (x.d[j] & keep) | (d.d[j] & ~keep);
}

// Zeroes secret numbers on the way out.
void wipe(void* p, size_t size) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < size; ++i) v[i] = 0;
}

#define IFMA_TARGET __attribute__((target("avx512f,avx512ifma")))

// r[k] = a[k] b[k] / R mod m[k], below 2 m[k], for K moduli of one digit
// count at once (their steps interleave); r may be a or b.
template <int V, int K>
IFMA_TARGET void multiply(const digit_modulus* const* dm, digit_number* const* r, const digit_number* const* a,
                          const digit_number* const* b) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i acc[K][V], av[K][V], mv[K][V];
  #pragma GCC unroll 8
  for (int k = 0; k < K; ++k) {
    #pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
      acc[k][v] = zero;
      av[k][v] = _mm512_load_si512(a[k]->d + kLanes * v);
      mv[k][v] = _mm512_load_si512(dm[k]->m + kLanes * v);
    }
  }
  const int digits = dm[0]->digits;
  for (int i = 0; i < digits; ++i) {
    #pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
      // The lowest lane's new value is taken in a scalar register, beside
      // the vector products.
      const uint64_t bk = b[k]->d[i];
      const uint64_t x0 = uint64_t(_mm_cvtsi128_si64(_mm512_maskz_extracti32x4_epi32(0xF, acc[k][0], 0))) +
                          ((a[k]->d[0] * bk) & kDigitMask);
      const __m512i bi = _mm512_set1_epi64((long long)bk);
      #pragma GCC unroll 8
      for (int v = 0; v < V; ++v) acc[k][v] = _mm512_madd52lo_epu64(acc[k][v], av[k][v], bi);
      const uint64_t y = (x0 * dm[k]->k0) & kDigitMask;
      const __m512i yv = _mm512_set1_epi64((long long)y);
      // The lowest lane becomes a multiple of 2^52: its carry goes into the
      // next lane, which becomes the lowest.
      const uint64_t carry = (x0 + ((dm[k]->m[0] * y) & kDigitMask)) >> kDigitBits;
      __m512i hi[V];
      #pragma GCC unroll 8
      for (int v = 0; v < V; ++v) {
        hi[v] = _mm512_madd52hi_epu64(zero, av[k][v], bi);
        hi[v] = _mm512_madd52hi_epu64(hi[v], mv[k][v], yv);
        acc[k][v] = _mm512_madd52lo_epu64(acc[k][v], mv[k][v], yv);
      }
      hi[0] = _mm512_add_epi64(hi[0], _mm512_maskz_set1_epi64(1, (long long)carry));
      #pragma GCC unroll 8
      for (int v = 0; v + 1 < V; ++v) acc[k][v] = _mm512_maskz_alignr_epi64(0xFF, acc[k][v + 1], acc[k][v], 1);
      acc[k][V - 1] = _mm512_maskz_alignr_epi64(0xFF, zero, acc[k][V - 1], 1);
      #pragma GCC unroll 8
      for (int v = 0; v < V; ++v) acc[k][v] = _mm512_add_epi64(acc[k][v], hi[v]);
    }
  }
  #pragma GCC unroll 8
  for (int k = 0; k < K; ++k) {
    digit_number t;
    #pragma GCC unroll 8
    for (int v = 0; v < V; ++v) _mm512_store_si512(t.d + kLanes * v, acc[k][v]);
    uint64_t carry = 0;
    #pragma GCC unroll 8
    for (int j = 0; j < kLanes * V; ++j) {
      const uint64_t s = t.d[j] + carry;
      r[k]->d[j] = s & kDigitMask;
      carry = s >> kDigitBits;
    }
  }
}

// out = table[index], reading every entry.
template <int V>
IFMA_TARGET void select_entry(digit_number& out, const digit_number* table, uint64_t index) {
  __m512i acc[V];
  for (int v = 0; v < V; ++v) acc[v] = _mm512_setzero_si512();
  for (int e = 0; e < kTable; ++e) {
    const uint64_t diff = uint64_t(e) ^ index;
    const uint64_t mask = opaque(((diff | (0 - diff)) >> 63) - 1);
    const __m512i masks = _mm512_set1_epi64((long long)mask);
    for (int v = 0; v < V; ++v) {
      acc[v] = _mm512_or_si512(acc[v], _mm512_and_si512(_mm512_load_si512(table[e].d + kLanes * v), masks));
    }
  }
  for (int v = 0; v < V; ++v) _mm512_store_si512(out.d + kLanes * v, acc[v]);
}

// The pointers of K numbers, for multiply.
template <int K>
struct lanes {
  const digit_number* in[K];
  digit_number* out[K];
};

template <int V, int K>
IFMA_TARGET void power(const digit_modulus* const* dm, uint64_t* const* r, const uint64_t* const* base,
                       const uint64_t* const* e, int exp_words, int words) {
  digit_number table[K][kTable];
  digit_number acc[K], entry[K], x[K], one;
  memset(&one, 0, sizeof one);
  one.d[0] = 1;
  const digit_number* a[K];
  const digit_number* b[K];
  digit_number* o[K];
  const auto run = [&] { multiply<V, K>(dm, o, a, b); };
  digit_number rr[K];
  for (int k = 0; k < K; ++k) {
    to_digits(x[k], dm[k]->digits, base[k], words);
    memcpy(rr[k].d, dm[k]->rr, sizeof rr[k].d);
  }
  // table[0] = R mod m (1 in Montgomery form), table[1] = base R mod m.
  for (int k = 0; k < K; ++k) a[k] = &rr[k], b[k] = &one, o[k] = &table[k][0];
  run();
  for (int k = 0; k < K; ++k) a[k] = &x[k], b[k] = &rr[k], o[k] = &table[k][1];
  run();
  for (int t = 2; t < kTable; ++t) {
    for (int k = 0; k < K; ++k) {
      a[k] = &table[k][t % 2 == 0 ? t / 2 : t - 1];
      b[k] = &table[k][t % 2 == 0 ? t / 2 : 1];
      o[k] = &table[k][t];
    }
    run();
  }
  const int windows = (64 * exp_words + kWindow - 1) / kWindow;
  for (int k = 0; k < K; ++k) {
    select_entry<V>(acc[k], table[k], montgomery_window(e[k], exp_words, (windows - 1) * kWindow));
  }
  for (int w = windows - 2; w >= 0; --w) {
    for (int k = 0; k < K; ++k) a[k] = b[k] = o[k] = &acc[k];
    for (int i = 0; i < kWindow; ++i) run();
    for (int k = 0; k < K; ++k) {
      select_entry<V>(entry[k], table[k], montgomery_window(e[k], exp_words, w * kWindow));
      b[k] = &entry[k];
    }
    run();
  }
  // acc / R: below m + 1, so one subtraction at most.
  for (int k = 0; k < K; ++k) a[k] = &acc[k], b[k] = &one, o[k] = &acc[k];
  run();
  for (int k = 0; k < K; ++k) {
    reduce_once(*dm[k], acc[k]);
    from_digits(r[k], words, acc[k], dm[k]->digits);
  }
  wipe(table, sizeof table);
  wipe(entry, sizeof entry);
  wipe(acc, sizeof acc);
  wipe(x, sizeof x);
  wipe(rr, sizeof rr);
}

template <int V>
IFMA_TARGET void power_public(const digit_modulus& dm, uint64_t* r, const uint64_t* base, const bigint& e, int words) {
  digit_number x, rr, one, acc;
  memset(&one, 0, sizeof one);
  one.d[0] = 1;
  to_digits(x, dm.digits, base, words);
  memcpy(rr.d, dm.rr, sizeof rr.d);
  const digit_modulus* dms[1] = {&dm};
  const auto run = [&](digit_number* o, const digit_number* a, const digit_number* b) {
    digit_number* os[1] = {o};
    const digit_number* as[1] = {a};
    const digit_number* bs[1] = {b};
    multiply<V, 1>(dms, os, as, bs);
  };
  run(&x, &x, &rr);    // base R
  run(&acc, &rr, &one);  // R: 1 in Montgomery form
  for (int bit = bigint_bit_length(&e) - 1; bit >= 0; --bit) {
    run(&acc, &acc, &acc);
    if ((e.digits[bit / BIGINT_DIGIT_BITS] >> (bit % BIGINT_DIGIT_BITS)) & 1) run(&acc, &acc, &x);
  }
  run(&acc, &acc, &one);
  reduce_once(dm, acc);
  from_digits(r, words, acc, dm.digits);
}

template <int K>
void power_of(int vectors, const digit_modulus* const* dm, uint64_t* const* r, const uint64_t* const* base,
              const uint64_t* const* e, int exp_words, int words) {
  switch (vectors) {
    case 1: return power<1, K>(dm, r, base, e, exp_words, words);
    case 2: return power<2, K>(dm, r, base, e, exp_words, words);
    case 3: return power<3, K>(dm, r, base, e, exp_words, words);
    case 4: return power<4, K>(dm, r, base, e, exp_words, words);
    default: return power<5, K>(dm, r, base, e, exp_words, words);
  }
}

// The vector count of a modulus' digits.
int vectors_for(const digit_modulus& dm) { return (dm.digits + kLanes - 1) / kLanes; }

bool processor_has_ifma() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma"); }
#endif

}  // namespace

bool ifma_takes(const montgomery_modulus& mod) {
#if defined(__x86_64__)
  static const bool present = processor_has_ifma();
  return present && montgomery_instructions_allowed() && mod.words > 0 && digits_for(mod.bits) <= kMaxDigits;
#else
  (void)mod;
  return false;
#endif
}

void ifma_pow(int count, const montgomery_modulus* const mod[], uint64_t* const r[], const uint64_t* const base[],
              const uint64_t* const e[], int exp_words) {
#if defined(__x86_64__)
  digit_modulus dm[2];
  const digit_modulus* dms[2] = {&dm[0], &dm[1]};
  for (int k = 0; k < count; ++k) set_up(dm[k], *mod[k]);
  if (count == 2 && (dm[0].digits != dm[1].digits || mod[0]->words != mod[1]->words)) {
    wipe(dm, sizeof dm);
    for (int k = 0; k < 2; ++k) ifma_pow(1, mod + k, r + k, base + k, e + k, exp_words);
    return;
  }
  const int vectors = vectors_for(dm[0]);
  if (count == 2) {
    power_of<2>(vectors, dms, r, base, e, exp_words, mod[0]->words);
  } else {
    power_of<1>(vectors, dms, r, base, e, exp_words, mod[0]->words);
  }
  wipe(dm, sizeof dm);  // the moduli are secret primes here
#else
  (void)count, (void)mod, (void)r, (void)base, (void)e, (void)exp_words;
#endif
}

void ifma_pow_public(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const bigint& e) {
#if defined(__x86_64__)
  digit_modulus dm;
  set_up(dm, mod);
  switch (vectors_for(dm)) {
    case 1: return power_public<1>(dm, r, base, e, mod.words);
    case 2: return power_public<2>(dm, r, base, e, mod.words);
    case 3: return power_public<3>(dm, r, base, e, mod.words);
    case 4: return power_public<4>(dm, r, base, e, mod.words);
    default: return power_public<5>(dm, r, base, e, mod.words);
  }
#else
  (void)mod, (void)r, (void)base, (void)e;
#endif
}
