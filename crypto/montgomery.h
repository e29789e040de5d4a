#pragma once
// Constant-time Montgomery arithmetic on 64-bit words, for the private-key
// operations (RSA with and without CRT).
//
// Numbers are arrays of `words` 64-bit words, least significant first,
// always exactly as long as the modulus. No function here branches on or
// indexes memory by the value of a number; only the modulus' length (and,
// for montgomery_pow_public, the exponent) steers the work. R = 2^(64 x
// words). A number "in Montgomery form" stands for a x R mod m.

#include <cstdint>

#include "crypto/bigint.h"

constexpr int MONTGOMERY_MAX_WORDS = 64;  // moduli of up to 4096 bits
constexpr int MONTGOMERY_WINDOW = 5;      // exponent bits a window

struct montgomery_modulus {
  int words = 0;
  int bits = 0;
  uint64_t m[MONTGOMERY_MAX_WORDS] = {};
  uint64_t m0inv = 0;                       // -1/m mod 2^64
  uint64_t one[MONTGOMERY_MAX_WORDS] = {};  // R mod m: 1 in Montgomery form
  uint64_t rr[MONTGOMERY_MAX_WORDS] = {};   // R^2 mod m
  uint64_t rrr[MONTGOMERY_MAX_WORDS] = {};  // R^3 mod m
};

// Zeroes the whole record (words and bits too).
void montgomery_wipe(montgomery_modulus& mod);

// A record for a secret modulus (a prime of an RSA key): wiped when it
// goes out of scope.
struct secret_modulus : montgomery_modulus {
  secret_modulus() = default;
  secret_modulus(const secret_modulus&) = delete;
  secret_modulus& operator=(const secret_modulus&) = delete;
  ~secret_modulus() { montgomery_wipe(*this); }
};

// Sets up an odd modulus above 1 of at most MONTGOMERY_MAX_WORDS words;
// BIGINT_ERR_VALUE otherwise (mod untouched). The set-up itself is
// constant-time for a secret modulus of a given length.
[[nodiscard]] int montgomery_set_modulus(montgomery_modulus& mod, const bigint& m);

// The low n words of |a|; false when |a| does not fit (w then unspecified).
bool words_from_bigint(uint64_t* w, int n, const bigint& a);
void words_to_bigint(const uint64_t* w, int n, bigint& a);
// Big-endian bytes into n words (len <= 8n) and the low len bytes of n
// words out as big-endian bytes.
void words_from_bytes(uint64_t* w, int n, const unsigned char* bytes, int len);
void words_to_bytes(const uint64_t* w, int n, unsigned char* bytes, int len);

// r = a x b / R mod m for a, b < m; r may be a or b.
void montgomery_mul(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b);
// r = x / R mod m for a value x of 2 x words words below m x R.
void montgomery_reduce_wide(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x);
// r = x x R mod m (Montgomery form) for x of 2 x words words below m x R.
void montgomery_to(const montgomery_modulus& mod, uint64_t* r, const uint64_t* x);
// r = a / R mod m: the plain value of a Montgomery-form number.
void montgomery_from(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a);
// r = a - b mod m for a, b < m.
void montgomery_sub(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b);

// r = base^e (both in Montgomery form) by a fixed window over all
// exp_bits bits of e (exp_words words), whatever e's value: the same
// squarings and multiplications for every exponent, the table read in
// full at each window. On 52-bit digits where the processor has IFMA
// (crypto/montgomery_ifma.h), else on the words.
void montgomery_pow(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const uint64_t* e,
                    int exp_words);
// The same for two moduli at once (r1 = base1^e1 mod m1, r2 = base2^e2
// mod m2, both exponents of exp_words words), interleaved where the
// processor allows it.
void montgomery_pow_pair(const montgomery_modulus& m1, uint64_t* r1, const uint64_t* base1, const uint64_t* e1,
                         const montgomery_modulus& m2, uint64_t* r2, const uint64_t* base2, const uint64_t* e2,
                         int exp_words);
// The same for a public exponent, by square and multiply (not
// constant-time in e).
void montgomery_pow_public(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const bigint& e);

// y = g^|x| mod p for an odd p > 1 of at most MONTGOMERY_MAX_WORDS words,
// in constant time for secret x and g below p (x is taken as wide as p).
// BIGINT_ERR_VALUE for another p or an x wider than p; y is written only
// on success.
[[nodiscard]] int bigint_pow_mod_ct(const bigint* g, const bigint* x, const bigint* p, bigint* y);

// r = 2^e mod m (plain) for e >= 64 x words, in constant time for a
// secret modulus of a given length.
void montgomery_two_power(const montgomery_modulus& mod, uint64_t* r, int e);
// The MONTGOMERY_WINDOW bits of e (words words) from bit position `at` on;
// bits past the end are zero.
uint64_t montgomery_window(const uint64_t* e, int words, int at);

// False keeps to the portable code even where the processor has MULX,
// ADCX and ADOX (tests run both); true (the start value) uses them there.
void montgomery_allow_instructions(bool allowed);
bool montgomery_instructions_allowed();
