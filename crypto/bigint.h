#pragma once
// Arbitrary-precision signed integers with inline storage.
//
// A bigint holds up to 512 digits of 31 bits (15,872 bits) in the record
// itself; nothing here touches the heap. Records are owned by the caller
// and must be initialised (bigint_init and friends) before use. Results
// are always normalised: no leading zero digit, zero has sign 0.
//
// Every operation that can fail returns BIGINT_OK or a negative code.
// A result that would need more than 512 digits is refused with
// BIGINT_ERR_VALUE and the digit array is never written past its end; the
// result record is then unspecified. Unless a function says otherwise the
// result may be the same record as an operand.

#include <cstdint>

constexpr int BIGINT_DIGIT_BITS = 31;
constexpr uint32_t BIGINT_MASK = 0x7FFFFFFFu;
constexpr int BIGINT_MAX_DIGITS = 512;
constexpr int BIGINT_COLUMNS = 512;

constexpr int BIGINT_ZPOS = 0;
constexpr int BIGINT_NEG = 1;

constexpr int BIGINT_OK = 0;
constexpr int BIGINT_ERR_MEMORY = -2;
constexpr int BIGINT_ERR_VALUE = -3;

constexpr int BIGINT_LT = -1;
constexpr int BIGINT_EQ = 0;
constexpr int BIGINT_GT = 1;

struct bigint {
  int32_t used;   // significant digits; 0 for zero
  int32_t alloc;  // digits from used to alloc - 1 are known to be zero
  int32_t sign;   // BIGINT_ZPOS or BIGINT_NEG
  uint32_t digits[BIGINT_MAX_DIGITS];  // least significant first
};

// --- records and elementary operations -----------------------------------
int bigint_init(bigint* a);                 // all digits zero, alloc 256
int bigint_init_size(bigint* a, int n);     // digits 0..n+15 zero, alloc n + 16
int bigint_init_copy(bigint* a, const bigint* b);
// Null-terminated lists of records.
int bigint_init_multi(bigint* a, ...);
void bigint_clear(bigint* a);
void bigint_clear_multi(bigint* a, ...);
void bigint_set_zero(bigint* a);
// Zero-fills digits up to n - 1; BIGINT_ERR_VALUE past the capacity.
int bigint_reserve(bigint* a, int n);
int bigint_fit(bigint* a);
int bigint_copy(const bigint* a, bigint* b);  // b = a
void bigint_swap(bigint* a, bigint* b);
void bigint_trim(bigint* a);
void bigint_set_digit(bigint* a, uint32_t d);  // low 31 bits of d
int bigint_set_u32(bigint* a, uint32_t v);
int bigint_compare(const bigint* a, const bigint* b);
int bigint_compare_magnitude(const bigint* a, const bigint* b);
int bigint_compare_digit(const bigint* a, uint32_t d);
int bigint_bit_length(const bigint* a);
int bigint_abs(const bigint* a, bigint* b);
int bigint_negate(const bigint* a, bigint* b);
int bigint_and(const bigint* a, const bigint* b, bigint* c);
int bigint_or(const bigint* a, const bigint* b, bigint* c);
int bigint_xor(const bigint* a, const bigint* b, bigint* c);
inline bool bigint_is_zero(const bigint* a) { return a->used == 0; }
inline bool bigint_is_odd(const bigint* a) { return a->used > 0 && (a->digits[0] & 1); }
inline bool bigint_is_even(const bigint* a) { return !bigint_is_odd(a); }

// --- addition, subtraction and shifts ------------------------------------
int bigint_add_magnitudes(const bigint* a, const bigint* b, bigint* c);  // sign not written
int bigint_sub_magnitudes(const bigint* a, const bigint* b, bigint* c);  // |a| >= |b|
int bigint_add(const bigint* a, const bigint* b, bigint* c);
int bigint_sub(const bigint* a, const bigint* b, bigint* c);
int bigint_add_digit(const bigint* a, uint32_t d, bigint* c);
int bigint_sub_digit(const bigint* a, uint32_t d, bigint* c);
// In place. The left shift of zero leaves n zero digits counted in used.
int bigint_shift_digits_left(bigint* a, int n);
int bigint_shift_digits_right(bigint* a, int n);
int bigint_double(const bigint* a, bigint* b);
int bigint_halve(const bigint* a, bigint* b);
int bigint_shift_bits_left(const bigint* a, int n, bigint* c);
// c = |a| div 2^n and d (may be null) = |a| mod 2^n, both with a's sign;
// c and d must be different records.
int bigint_shift_bits_right(const bigint* a, int n, bigint* c, bigint* d);
int bigint_low_bits(const bigint* a, int n, bigint* c);
int bigint_power_of_two(bigint* a, int n);

// --- multiplication and squaring ------------------------------------------
int bigint_mul(const bigint* a, const bigint* b, bigint* c);
int bigint_square(const bigint* a, bigint* b);
// Low n digits of |a| x |b|.
int bigint_mul_schoolbook(const bigint* a, const bigint* b, bigint* c, int n);
int bigint_mul_comba(const bigint* a, const bigint* b, bigint* c, int n);
// Digits of |a| x |b| from position n upward; digits below n unspecified.
int bigint_mul_upper_schoolbook(const bigint* a, const bigint* b, bigint* c, int n);
int bigint_mul_upper_comba(const bigint* a, const bigint* b, bigint* c, int n);
int bigint_mul_karatsuba(const bigint* a, const bigint* b, bigint* c);
int bigint_square_schoolbook(const bigint* a, bigint* b);
int bigint_square_comba(const bigint* a, bigint* b);
int bigint_square_karatsuba(const bigint* a, bigint* b);
int bigint_mul_digit(const bigint* a, uint32_t d, bigint* c);  // |a| x d, sign not written

// --- quotients and modular reduction ---------------------------------------
// c = a / b truncated toward zero, d = a - b*c; c and d may be null but must
// not be the same record. BIGINT_ERR_VALUE for b = 0 (results untouched).
int bigint_divide(const bigint* a, const bigint* b, bigint* c, bigint* d);
int bigint_divide_digit(const bigint* a, uint32_t d, bigint* c, uint32_t* r);
int bigint_mod(const bigint* a, const bigint* b, bigint* c);  // 0..b-1 for b > 0
int bigint_mod_digit(const bigint* a, uint32_t d, uint32_t* r);
int bigint_add_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c);
int bigint_sub_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c);
int bigint_mul_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c);
int bigint_square_mod(const bigint* a, const bigint* m, bigint* c);
// Barrett (HAC 14.42): mu = floor(2^(62k) / m), k = m.used.
int barrett_setup(bigint* mu, const bigint* m);
int barrett_reduce(bigint* x, const bigint* m, const bigint* mu);  // 0 <= x < 2^(62k)
// Montgomery (HAC 14.32), R = 2^(31k): rho = -1/m mod 2^31, m odd.
int montgomery_setup(const bigint* m, uint32_t* rho);
int montgomery_normalization(bigint* a, const bigint* m);  // a = R mod m
int montgomery_reduce(bigint* x, const bigint* m, uint32_t rho);  // 0 <= x < mR
int montgomery_reduce_comba(bigint* x, const bigint* m, uint32_t rho);

// --- modular exponentiation -------------------------------------------------
// y = g^|x| mod p for p > 0. y is written only on success.
int bigint_pow_mod(const bigint* g, const bigint* x, const bigint* p, bigint* y);
int bigint_pow_mod_barrett(const bigint* g, const bigint* x, const bigint* p, bigint* y);
int bigint_pow_mod_montgomery(const bigint* g, const bigint* x, const bigint* p, bigint* y);

// --- number theory -----------------------------------------------------------
int bigint_gcd(const bigint* a, const bigint* b, bigint* c);
int bigint_lcm(const bigint* a, const bigint* b, bigint* c);
// c with a*c = 1 (mod b); BIGINT_ERR_VALUE when there is none (a = 0
// included) or b <= 0.
int bigint_inverse_mod(const bigint* a, const bigint* b, bigint* c);
int bigint_inverse_mod_odd(const bigint* a, const bigint* b, bigint* c);
int bigint_jacobi(const bigint* a, const bigint* p, int* r);
int bigint_root(const bigint* a, uint32_t n, bigint* c);
int bigint_pow_digit(const bigint* a, uint32_t d, bigint* c);

// --- text, bytes and random values -------------------------------------------
// Radix 2 to 64 over "0-9A-Za-z+/"; reading stops at the first character
// that is no digit of the radix.
int bigint_from_text(bigint* a, const char* text, int radix);
int bigint_to_text(const bigint* a, char* buffer, int radix);  // zero gives ""
int bigint_text_size(const bigint* a, int radix);  // terminator included; 0 for a bad radix
// Unsigned big-endian; a byte string too long for the capacity is refused.
int bigint_from_bytes(bigint* a, const unsigned char* bytes, int len);
int bigint_from_signed_bytes(bigint* a, const unsigned char* bytes, int len);
int bigint_to_bytes(const bigint* a, unsigned char* buffer);  // bigint_byte_size bytes
int bigint_to_bytes_padded(const bigint* a, unsigned char* buffer, int len);
int bigint_to_signed_bytes(const bigint* a, unsigned char* buffer);
int bigint_byte_size(const bigint* a);
int bigint_signed_byte_size(const bigint* a);
// A random value of n + 1 digits with a non-zero top digit, from the
// system's CSPRNG; zero for n <= 0.
int bigint_random(bigint* a, int n);
// A random value of up to n digits; 1 when done, 0 on failure.
int bigint_random_seeded(bigint* a, int n);
void reverse_bytes(unsigned char* p, int len);
