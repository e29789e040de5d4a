// Big-number quotients, remainders and the Barrett and Montgomery
// reductions.

#include <cstring>

#include "crypto/bigint_priv.h"

namespace {

void zero_range(bigint* a, int from, int to) {
  if (to > from) memset(a->digits + from, 0, sizeof(uint32_t) * size_t(to - from));
}

}  // namespace

// Handbook of Applied Cryptography, Algorithm 14.20, on 31-bit digits.
int bigint_divide(const bigint* a, const bigint* b, bigint* c, bigint* d) {
  if (b->used == 0) return BIGINT_ERR_VALUE;
  if (bigint_compare_magnitude(a, b) == BIGINT_LT) {
    // The quotient is 0 and the remainder is a itself. The copy comes before c is cleared, since c
    // may be a.
    if (d) BI_TRY(bigint_copy(a, d));
    if (c) bigint_set_zero(c);
    return BIGINT_OK;
  }
  bigint_temp q(a->used + 2), t1(4), t2(4), x(a->used + 2), y(a->used + 2);
  // Quotient digits are stored by index below, so used spans them all now and bigint_trim cuts it
  // back at the end.
  q.used = a->used + 2;
  BI_TRY(bigint_copy(a, &x));
  BI_TRY(bigint_copy(b, &y));
  // Read before any output is written. The loops then work on magnitudes alone, and the signs
  // return at the end.
  int neg = a->sign != b->sign ? BIGINT_NEG : BIGINT_ZPOS;
  x.sign = y.sign = BIGINT_ZPOS;

  // Normalise so that bit 30 of y's top digit is set.
  int norm = 0;
  {
    uint32_t top = y.digits[y.used - 1];
    while ((top & 0x40000000u) == 0) {
      top <<= 1;
      ++norm;
    }
  }
  if (norm > 0) {
    // Scaling both numbers by 2^norm leaves the quotient unchanged and makes the digit estimates
    // close. The remainder is scaled too, which the final right shift undoes. A top digit of 5
    // needs norm = 28.
    BI_TRY(bigint_shift_bits_left(&x, norm, &x));
    BI_TRY(bigint_shift_bits_left(&y, norm, &y));
  }

  int n = x.used - 1, t = y.used - 1;
  BI_TRY(bigint_shift_digits_left(&y, n - t));
  // y is lined up with x's top digit here. As that digit of y is at least 2^30, half the base, the
  // body runs at most once and the leading quotient digit is 0 or 1.
  while (bigint_compare(&x, &y) != BIGINT_LT) {
    ++q.digits[n - t];
    BI_TRY(bigint_sub(&x, &y, &x));
  }
  BI_TRY(bigint_shift_digits_right(&y, n - t));

  for (int i = n; i >= t + 1; --i) {
    // x is already too short for this position, so the quotient digit stays 0. When i equals
    // x.used the code reads the digit just above the value, which has to be zero.
    if (i > x.used) continue;
    uint32_t& qd = q.digits[i - t - 1];
    // With equal top digits the two-digit estimate would not fit in a digit, so the largest digit
    // is used instead.
    if (x.digits[i] == y.digits[t]) {
      qd = BIGINT_MASK;
    } else {
      uint64_t num = (uint64_t(x.digits[i]) << 31) | x.digits[i - 1];
      uint64_t est = num / y.digits[t];
      qd = est > BIGINT_MASK ? BIGINT_MASK : uint32_t(est);
    }
    // Cancels the decrement that opens the loop. The masks make this work at the limit: 0x7FFFFFFF
    // + 1 becomes 0, and 0 - 1 becomes 0x7FFFFFFF again.
    qd = (qd + 1) & BIGINT_MASK;
    do {
      qd = (qd - 1) & BIGINT_MASK;
      bigint_set_zero(&t1);
      t1.digits[0] = t < 1 ? 0 : y.digits[t - 1];
      t1.digits[1] = y.digits[t];
      t1.used = 2;
      bigint_trim(&t1);
      // Tests the estimate against two digits of y and three of x, lowering it while the product
      // is too large. Afterwards it is at most one too high.
      BI_TRY(bigint_mul_digit(&t1, qd, &t1));
      bigint_set_zero(&t2);
      t2.digits[0] = i < 2 ? 0 : x.digits[i - 2];
      t2.digits[1] = x.digits[i - 1];
      t2.digits[2] = x.digits[i];
      t2.used = 3;
      bigint_trim(&t2);
    } while (bigint_compare_magnitude(&t1, &t2) == BIGINT_GT);

    bigint_temp s(y.used + 1);
    BI_TRY(bigint_mul_digit(&y, qd, &s));
    BI_TRY(bigint_shift_digits_left(&s, i - t - 1));
    BI_TRY(bigint_sub(&x, &s, &x));
    // A negative x shows the estimate was one too high, so y is added back once at this position
    // and the digit is lowered.
    if (x.sign == BIGINT_NEG) {
      BI_TRY(bigint_copy(&y, &s));
      BI_TRY(bigint_shift_digits_left(&s, i - t - 1));
      BI_TRY(bigint_add(&x, &s, &x));
      qd = (qd - 1) & BIGINT_MASK;
    }
  }

  // The remainder follows the dividend's sign: -7 / 3 gives quotient -2 and remainder -1.
  x.sign = x.used == 0 ? BIGINT_ZPOS : a->sign;
  if (c) {
    bigint_trim(&q);
    q.sign = q.used == 0 ? BIGINT_ZPOS : neg;
    // Results are handed over only now, so c and d may be the same records as a or b.
    bigint_swap(&q, c);
  }
  if (d) {
    BI_TRY(bigint_shift_bits_right(&x, norm, &x, nullptr));
    bigint_trim(&x);
    bigint_swap(&x, d);
  }
  return BIGINT_OK;
}

// Divides by the low 31 bits of d, and fails if they are zero. c may be a, as each digit is read
// before it is overwritten. *r receives the remainder of the magnitude, without a sign.
int bigint_divide_digit(const bigint* a, uint32_t d, bigint* c, uint32_t* r) {
  d &= BIGINT_MASK;
  if (d == 0) {
    if (r) *r = 0;
    return BIGINT_ERR_VALUE;
  }
  // Schoolbook division by one digit; the same quotient and remainder as
  // bigint_divide, without its temporaries.
  int n = a->used, sign = a->sign;
  if (c) {
    BI_TRY(bigint_reserve(c, n));
    if (c->used > n) zero_range(c, n, c->used);
  }
  uint64_t rem = 0;
  for (int i = n - 1; i >= 0; --i) {
    // rem is below d, so cur stays under 2^62 and each quotient fits in one digit.
    uint64_t cur = (rem << 31) | a->digits[i];
    rem = cur % d;
    if (c) c->digits[i] = uint32_t(cur / d);
  }
  if (c) {
    c->used = n;
    bigint_trim(c);
    c->sign = c->used == 0 ? BIGINT_ZPOS : sign;
  }
  if (r) *r = uint32_t(rem);
  return BIGINT_OK;
}

int bigint_mod(const bigint* a, const bigint* b, bigint* c) {
  bigint_temp t(b->used);
  BI_TRY(bigint_divide(a, b, nullptr, &t));
  // bigint_divide leaves a negative remainder for negative a. Adding a positive modulus moves it
  // into range: -7 mod 3 is 3 - 1 = 2.
  if (t.sign == BIGINT_NEG) return bigint_add(b, &t, c);
  bigint_swap(&t, c);
  return BIGINT_OK;
}

int bigint_mod_digit(const bigint* a, uint32_t d, uint32_t* r) {
  uint32_t rem = 0;
  BI_TRY(bigint_divide_digit(a, d, nullptr, &rem));
  // The division used the masked d, so the correction must as well. For -7 and 3, rem is 1 and the
  // result is 2.
  d &= BIGINT_MASK;
  *r = a->sign == BIGINT_NEG && rem != 0 ? d - rem : rem;
  return BIGINT_OK;
}

int bigint_add_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  bigint_temp t(a->used > b->used ? a->used + 1 : b->used + 1);
  BI_TRY(bigint_add(a, b, &t));
  return bigint_mod(&t, m, c);
}

int bigint_sub_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  // The intermediate goes to a temporary, since c may be m, which the reduction still needs.
  bigint_temp t(a->used > b->used ? a->used + 1 : b->used + 1);
  BI_TRY(bigint_sub(a, b, &t));
  return bigint_mod(&t, m, c);
}

int bigint_mul_mod(const bigint* a, const bigint* b, const bigint* m, bigint* c) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  bigint_temp t(a->used + b->used + 1);
  BI_TRY(bigint_mul(a, b, &t));
  return bigint_mod(&t, m, c);
}

int bigint_square_mod(const bigint* a, const bigint* m, bigint* c) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  bigint_temp t(2 * a->used + 1);
  BI_TRY(bigint_square(a, &t));
  return bigint_mod(&t, m, c);
}

// Computes mu = 2^(62k) / m, rounded down, for a k-digit m. It depends on m alone, so one mu
// serves many calls of barrett_reduce.
int barrett_setup(bigint* mu, const bigint* m) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_power_of_two(mu, 2 * BIGINT_DIGIT_BITS * m->used));
  return bigint_divide(mu, m, mu, nullptr);
}

// Handbook of Applied Cryptography, Algorithm 14.42, b = 2^31.
int barrett_reduce(bigint* x, const bigint* m, const bigint* mu) {
  // Expects 0 <= x < 2^(62k) and mu from barrett_setup for the same m. Multiplying by mu and
  // dropping digits replaces the division by m.
  int k = m->used;
  bigint_temp q(x->used);
  BI_TRY(bigint_copy(x, &q));
  BI_TRY(bigint_shift_digits_right(&q, k - 1));
  BI_TRY(bigint_mul_upper_schoolbook(&q, mu, &q, k - 1));
  BI_TRY(bigint_shift_digits_right(&q, k + 1));
  // The true difference is small, so x and q * m need only their lowest k + 1 digits.
  BI_TRY(bigint_low_bits(x, BIGINT_DIGIT_BITS * (k + 1), x));
  BI_TRY(bigint_mul_schoolbook(&q, m, &q, k + 1));
  BI_TRY(bigint_sub(x, &q, x));
  // Truncation can leave the difference negative; adding 2^(31(k + 1)) restores it. The estimated
  // quotient is never too large, so subtracting m finishes the job.
  if (bigint_compare_digit(x, 0) == BIGINT_LT) {
    bigint_temp t(k + 2);
    bigint_set_digit(&t, 1);
    BI_TRY(bigint_shift_digits_left(&t, k + 1));
    BI_TRY(bigint_add(x, &t, x));
  }
  while (bigint_compare(x, m) != BIGINT_LT) BI_TRY(bigint_sub_magnitudes(x, m, x));
  return BIGINT_OK;
}

int montgomery_setup(const bigint* m, uint32_t* rho) {
  // Only an odd m has an inverse modulo a power of two.
  if (m->used == 0 || (m->digits[0] & 1) == 0) return BIGINT_ERR_VALUE;
  uint32_t b = m->digits[0];
  // For b = 3 this gives 8 + 3 = 11, and 3 * 11 = 33 = 1 mod 16. Each step below doubles the
  // number of correct bits. The negated inverse goes to rho, so rho * m is -1 mod 2^31.
  uint32_t x = (((b + 2) & 4) << 1) + b;  // inverse of b mod 2^4
  x *= 2 - b * x;                        // mod 2^8
  x *= 2 - b * x;                        // mod 2^16
  x *= 2 - b * x;                        // mod 2^32
  *rho = 0x80000000u - (x & BIGINT_MASK);
  return BIGINT_OK;
}

// Computes R mod m with R = 2^(31k) without dividing: it starts at a power of two not above m and
// doubles up to R. a must not be m, which is read throughout.
int montgomery_normalization(bigint* a, const bigint* m) {
  if (m->used == 0) return BIGINT_ERR_VALUE;
  int bits = bigint_bit_length(m) % BIGINT_DIGIT_BITS;
  if (m->used > 1) {
    BI_TRY(bigint_power_of_two(a, (m->used - 1) * BIGINT_DIGIT_BITS + bits - 1));
  } else {
    bigint_set_digit(a, 1);
    bits = 1;
  }
  for (int x = bits - 1; x < BIGINT_DIGIT_BITS; ++x) {
    BI_TRY(bigint_double(a, a));
    // a was below m before doubling, so one subtraction is enough when m is above 1. For m = 5 the
    // result is 2^31 mod 5 = 3.
    if (bigint_compare_magnitude(a, m) != BIGINT_LT) BI_TRY(bigint_sub_magnitudes(a, m, a));
  }
  return BIGINT_OK;
}

// Replaces x by x / R mod m, R = 2^(31k), using rho from montgomery_setup. x and m must be
// separate records because their digits are accessed through __restrict pointers.
int montgomery_reduce(bigint* x, const bigint* m, uint32_t rho) {
  int k = m->used;
  int n = 2 * k + 1;
  if (n < 4) return montgomery_reduce_comba(x, m, rho);
  if (x->used > n) return BIGINT_ERR_VALUE;  // x must be below m * R
  BI_TRY(bigint_reserve(x, n + 1));
  // The loops read and write above the old value, so the digits there have to be zero already.
  x->used = n;
  uint32_t* __restrict xd = x->digits;
  const uint32_t* __restrict md = m->digits;
  for (int i = 0; i < k; ++i) {
    // mu is chosen so that adding mu * m makes digit i zero modulo 2^31. After k rounds the k
    // lowest digits are zero, and dropping them divides exactly by R.
    uint32_t mu = uint32_t(uint64_t(xd[i]) * rho) & BIGINT_MASK;
    uint64_t u = 0;
    uint32_t* xi = xd + i;
    for (int j = 0; j < k; ++j) {
      uint64_t r = uint64_t(mu) * md[j] + u + xi[j];
      xi[j] = uint32_t(r) & BIGINT_MASK;
      u = r >> 31;
    }
    for (int pos = i + k; u != 0; ++pos) {
      if (pos > n) return BIGINT_ERR_VALUE;
      uint64_t s = xd[pos] + u;
      xd[pos] = uint32_t(s) & BIGINT_MASK;
      u = s >> 31;
    }
  }
  x->used = n + 1;
  bigint_trim(x);
  BI_TRY(bigint_shift_digits_right(x, k));
  // For x below m * R the result is below 2m, so a single subtraction completes the reduction.
  if (bigint_compare_magnitude(x, m) != BIGINT_LT) BI_TRY(bigint_sub_magnitudes(x, m, x));
  return BIGINT_OK;
}

// Same result as montgomery_reduce, but sums are gathered in wide columns and carries wait until a
// column is finished.
int montgomery_reduce_comba(bigint* x, const bigint* m, uint32_t rho) {
  int k = m->used;
  if (x->used > 2 * k + 1 || 2 * k + 2 > BIGINT_COLUMNS) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_reserve(x, k + 1));
  int old_used = x->used;
  // Products approach 2^62, so a 64-bit column could overflow after a few; 128 bits leave ample
  // room. x is copied here before its digits are overwritten.
  unsigned __int128 w[BIGINT_COLUMNS + 2] = {};
  for (int i = 0; i < x->used; ++i) w[i] = x->digits[i];
  for (int i = 0; i < k; ++i) {
    uint32_t mu = uint32_t((uint64_t(w[i]) & BIGINT_MASK) * rho) & BIGINT_MASK;
    for (int j = 0; j < k; ++j) w[i + j] += uint64_t(mu) * m->digits[j];
    // The low 31 bits of w[i] are now zero. The rest must move up before the next round, which
    // derives its mu from w[i + 1].
    w[i + 1] += w[i] >> 31;
  }
  for (int i = k + 1; i <= 2 * k + 1; ++i) w[i] += w[i - 1] >> 31;
  for (int i = 0; i <= k; ++i) x->digits[i] = uint32_t(w[k + i]) & BIGINT_MASK;
  zero_range(x, k + 1, old_used);
  x->used = k + 1;
  bigint_trim(x);
  if (bigint_compare_magnitude(x, m) != BIGINT_LT) BI_TRY(bigint_sub_magnitudes(x, m, x));
  return BIGINT_OK;
}
