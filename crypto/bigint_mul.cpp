// Big-number multiplication and squaring: rows, columns and one level of
// Karatsuba splitting.

#include <cstring>

#include "crypto/bigint_priv.h"

namespace {

// Multiplies and squares numbers held as 31-bit digits. bigint_mul and bigint_square choose a
// routine by operand size and set the sign afterwards, so the schoolbook and column routines deal
// in magnitudes, while the Karatsuba routines call back into the two choosers for their halves.
// The low-product routines keep the digits below n, and the upper ones add up only the products
// from digit n on. Results are built in temporaries or local columns before the output is written,
// so it may be one of the operands; bigint_mul_digit instead works digit by digit in place.
constexpr int kKaratsubaMulDigits = 74;
constexpr int kKaratsubaSquareDigits = 122;

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }

// Clears the digits a longer old value left above the new length. Nothing happens when the new
// value is at least as long.
void zero_range(bigint* a, int from, int to) {
  if (to > from) memset(a->digits + from, 0, sizeof(uint32_t) * size_t(to - from));
}

// Low digits of a x b below n by columns. Columns are 128 bits wide, so any
// operand sizes are safe.
int columns_low(const bigint* a, const bigint* b, bigint* c, int n) {
  // n is what the caller asks for and lim what a record can hold. Products at or above n are
  // dropped on purpose, but a nonzero one between lim and n is an error.
  int lim = min_int(n, BIGINT_MAX_DIGITS);
  if (lim <= 0) {
    bigint_set_zero(c);
    return BIGINT_OK;
  }
  unsigned __int128 w[BIGINT_COLUMNS + 1] = {};
  for (int i = 0; i < a->used; ++i) {
    for (int j = 0; j < b->used; ++j) {
      uint64_t p = uint64_t(a->digits[i]) * b->digits[j];
      if (i + j < lim) {
        w[i + j] += p;
      } else if (i + j < n && p != 0) {
        return BIGINT_ERR_VALUE;  // the product needs more than the capacity
      }
    }
  }
  // Carries move up only after all products are summed, so a column keeps its carry bits until the
  // store masks them off.
  for (int i = 1; i < lim; ++i) w[i] += w[i - 1] >> 31;
  // With lim < n the carry out of the last column is part of the requested result and has no digit
  // to go to. With lim == n it lies above the wanted digits and is dropped.
  if (lim < n && (w[lim - 1] >> 31) != 0) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_reserve(c, lim));
  int old_used = c->used;
  for (int i = 0; i < lim; ++i) c->digits[i] = uint32_t(w[i]) & BIGINT_MASK;
  c->used = lim;
  zero_range(c, lim, old_used);
  bigint_trim(c);
  return BIGINT_OK;
}

}  // namespace

int bigint_mul_schoolbook(const bigint* a, const bigint* b, bigint* c, int n) {
  int lim = min_int(n, BIGINT_MAX_DIGITS);
  if (lim <= 0) {
    bigint_set_zero(c);
    return BIGINT_OK;
  }
  bigint_temp t(lim);
  t.used = lim;
  for (int i = 0; i < a->used; ++i) {
    uint64_t u = 0, ai = a->digits[i];
    // The row is cut at lim; for i beyond lim the difference is negative and the row becomes
    // empty.
    int m = min_int(b->used, lim - i);
    if (m < 0) m = 0;
    // A term beyond the capacity that the caller asked for: refuse.
    if (ai != 0 && b->used > 0 && i + b->used - 1 >= lim && i + b->used - 1 < n) return BIGINT_ERR_VALUE;
    for (int j = 0; j < m; ++j) {
      // The sum stays below 2^62, since a digit and a carry below 2^31 are added to a product of
      // two digits, so the next carry again fits one digit.
      uint64_t r = t.digits[i + j] + ai * b->digits[j] + u;
      t.digits[i + j] = uint32_t(r) & BIGINT_MASK;
      u = r >> 31;
    }
    if (i + m < lim) {
      // A plain store is enough: earlier rows ended at least one digit lower, so this digit is
      // still zero.
      t.digits[i + m] = uint32_t(u);
    } else if (i + m < n && u != 0) {
      return BIGINT_ERR_VALUE;
    }
  }
  bigint_trim(&t);
  t.sign = BIGINT_ZPOS;
  bigint_swap(&t, c);
  return BIGINT_OK;
}

int bigint_mul_comba(const bigint* a, const bigint* b, bigint* c, int n) {
  return columns_low(a, b, c, n);
}

int bigint_mul_upper_comba(const bigint* a, const bigint* b, bigint* c, int n) {
  int total = a->used + b->used + 1;
  if (total > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  unsigned __int128 w[BIGINT_COLUMNS + 1] = {};
  for (int i = 0; i < a->used; ++i) {
    // Pairs with i + j < n are skipped, and so are the carries they would send into column n. The
    // result can therefore be slightly smaller than the true upper part, which callers must allow
    // for.
    for (int j = max_int(0, n - i); j < b->used; ++j) w[i + j] += uint64_t(a->digits[i]) * b->digits[j];
  }
  int start = max_int(n, 0);
  for (int i = start + 1; i < total; ++i) w[i] += w[i - 1] >> 31;
  BI_TRY(bigint_reserve(c, total));
  int old_used = c->used;
  for (int i = 0; i < start && i < total; ++i) c->digits[i] = 0;
  for (int i = start; i < total; ++i) c->digits[i] = uint32_t(w[i]) & BIGINT_MASK;
  c->used = total;
  zero_range(c, total, old_used);
  bigint_trim(c);
  return BIGINT_OK;
}

int bigint_mul_upper_schoolbook(const bigint* a, const bigint* b, bigint* c, int n) {
  int total = a->used + b->used + 1;
  if (total > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  // When both operands are shorter than 4 digits, the column version does the work.
  if (max_int(a->used, b->used) < 4) return bigint_mul_upper_comba(a, b, c, n);
  bigint_temp t(total);
  t.used = total;
  for (int i = 0; i < a->used; ++i) {
    uint64_t u = 0, ai = a->digits[i];
    int j0 = max_int(0, n - i);
    // The whole row lies below digit n and adds nothing.
    if (j0 >= b->used) continue;
    for (int j = j0; j < b->used; ++j) {
      uint64_t r = t.digits[i + j] + ai * b->digits[j] + u;
      t.digits[i + j] = uint32_t(r) & BIGINT_MASK;
      u = r >> 31;
    }
    t.digits[i + b->used] = uint32_t(u);
  }
  bigint_trim(&t);
  t.sign = BIGINT_ZPOS;
  bigint_swap(&t, c);
  return BIGINT_OK;
}

int bigint_mul_karatsuba(const bigint* a, const bigint* b, bigint* c) {
  // Splits each operand at digit B into a high and a low half, so that three products do instead
  // of four. The middle part is x0y0 + x1y1 - (x1 - x0)(y1 - y0). In decimal, 23 x 45 with B = 1
  // has 15 and 8 as outer products and 15 + 8 - (-1)(-1) = 22 in the middle: 800 + 220 + 15 =
  // 1035.
  int B = min_int(a->used, b->used) / 2;
  if (a->used + b->used > BIGINT_MAX_DIGITS + 1) return BIGINT_ERR_VALUE;
  bigint_temp x0(B), y0(B), x1(a->used - B), y1(b->used - B);
  bigint_temp t1(2 * max_int(a->used, b->used)), t2(2 * max_int(a->used, b->used));
  bigint_temp x0y0(2 * B), x1y1(a->used + b->used);
  memcpy(x0.digits, a->digits, sizeof(uint32_t) * size_t(B));
  memcpy(y0.digits, b->digits, sizeof(uint32_t) * size_t(B));
  memcpy(x1.digits, a->digits + B, sizeof(uint32_t) * size_t(a->used - B));
  memcpy(y1.digits, b->digits + B, sizeof(uint32_t) * size_t(b->used - B));
  x0.used = y0.used = B;
  x1.used = a->used - B;
  y1.used = b->used - B;
  x0.sign = x1.sign = a->sign;
  y0.sign = y1.sign = b->sign;
  // A low half can have zeros at its top, which must go before used is relied on. The high halves
  // end in the operand's own top digit and need no trimming.
  bigint_trim(&x0);
  bigint_trim(&y0);
  // The order matters because t1 and t2 are reused: t2 holds y1 - y0 until the middle product is
  // taken, then the sum of the outer products. Halves that are still long enough split again
  // inside bigint_mul. A failure of whichever step is reported as BIGINT_ERR_MEMORY.
  if (bigint_mul(&x0, &y0, &x0y0) != BIGINT_OK || bigint_mul(&x1, &y1, &x1y1) != BIGINT_OK ||
      bigint_sub(&x1, &x0, &t1) != BIGINT_OK || bigint_sub(&y1, &y0, &t2) != BIGINT_OK ||
      bigint_mul(&t1, &t2, &t1) != BIGINT_OK || bigint_add(&x0y0, &x1y1, &t2) != BIGINT_OK ||
      bigint_sub(&t2, &t1, &t1) != BIGINT_OK || bigint_shift_digits_left(&t1, B) != BIGINT_OK ||
      bigint_shift_digits_left(&x1y1, 2 * B) != BIGINT_OK ||
      bigint_add(&x0y0, &t1, &t1) != BIGINT_OK || bigint_add(&t1, &x1y1, c) != BIGINT_OK) {
    return BIGINT_ERR_MEMORY;
  }
  return BIGINT_OK;
}

int bigint_mul(const bigint* a, const bigint* b, bigint* c) {
  // Taken before c is written, since c may be a or b.
  int sign = a->sign != b->sign ? BIGINT_NEG : BIGINT_ZPOS;
  if (a->used == 0 || b->used == 0) {
    bigint_set_zero(c);
    return BIGINT_OK;
  }
  // A product of u and v digits needs at least u + v - 1 of them.
  if (a->used + b->used - 1 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  if (min_int(a->used, b->used) >= kKaratsubaMulDigits) {
    BI_TRY(bigint_mul_karatsuba(a, b, c));
  } else {
    // One digit more than the product can fill, so the low-digit routines return all of it.
    // Neither operand is zero here, so n < 4 means two one-digit operands.
    int n = a->used + b->used + 1;
    if (n < 4) {
      BI_TRY(bigint_mul_comba(a, b, c, n));
    } else {
      BI_TRY(bigint_mul_schoolbook(a, b, c, n));
    }
  }
  c->sign = c->used == 0 ? BIGINT_ZPOS : sign;
  return BIGINT_OK;
}

int bigint_square_schoolbook(const bigint* a, bigint* b) {
  int n = a->used;
  int total = 2 * n + 1;
  if (2 * n - 1 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  int lim = min_int(total, BIGINT_MAX_DIGITS);
  bigint_temp t(lim);
  t.used = lim;
  for (int i = 0; i < n; ++i) {
    uint64_t ai = a->digits[i];
    // Row i adds the square of its digit once and each product with a higher digit doubled, which
    // covers both orders of the pair. In decimal, 53 squared is 9 + 2 x 15 x 10 + 25 x 100 = 2809.
    uint64_t r = t.digits[2 * i] + ai * ai;
    t.digits[2 * i] = uint32_t(r) & BIGINT_MASK;
    uint64_t u = r >> 31;
    for (int j = i + 1; j < n; ++j) {
      uint64_t p = ai * a->digits[j];
      r = 2 * p + t.digits[i + j] + u;  // below 2^64: 2p < 2^63, u < 2^33
      t.digits[i + j] = uint32_t(r) & BIGINT_MASK;
      u = r >> 31;
    }
    // Doubling lets the carry grow past 31 bits, so it may need more than one digit and is rippled
    // upwards instead of being stored once.
    for (int k = i + n; u != 0; ++k) {
      if (k >= lim) return BIGINT_ERR_VALUE;
      r = t.digits[k] + u;
      t.digits[k] = uint32_t(r) & BIGINT_MASK;
      u = r >> 31;
    }
  }
  bigint_trim(&t);
  t.sign = BIGINT_ZPOS;
  bigint_swap(&t, b);
  return BIGINT_OK;
}

int bigint_square_comba(const bigint* a, bigint* b) {
  // The same columns as a product of a with itself.
  BI_TRY(columns_low(a, a, b, 2 * a->used + 1));
  b->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}

int bigint_square_karatsuba(const bigint* a, bigint* b) {
  int n = a->used, B = n / 2;
  if (2 * n - 1 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  bigint_temp x0(B), x1(n - B), t1(2 * n), t2(2 * n), x0x0(2 * B), x1x1(2 * (n - B));
  memcpy(x0.digits, a->digits, sizeof(uint32_t) * size_t(B));
  memcpy(x1.digits, a->digits + B, sizeof(uint32_t) * size_t(n - B));
  x0.used = B;
  x1.used = n - B;
  bigint_trim(&x0);
  // The middle part 2 x0 x1 is found as x0^2 + x1^2 - (x1 - x0)^2, with squarings only: for 5 and
  // 3, 9 + 25 - 4 = 30. The difference may be negative, which squaring removes.
  if (bigint_square(&x0, &x0x0) != BIGINT_OK || bigint_square(&x1, &x1x1) != BIGINT_OK ||
      bigint_sub(&x1, &x0, &t1) != BIGINT_OK || bigint_square(&t1, &t1) != BIGINT_OK ||
      bigint_add_magnitudes(&x0x0, &x1x1, &t2) != BIGINT_OK ||
      bigint_sub(&t2, &t1, &t1) != BIGINT_OK || bigint_shift_digits_left(&t1, B) != BIGINT_OK ||
      bigint_shift_digits_left(&x1x1, 2 * B) != BIGINT_OK ||
      bigint_add(&x0x0, &t1, &t1) != BIGINT_OK || bigint_add(&t1, &x1x1, b) != BIGINT_OK) {
    return BIGINT_ERR_MEMORY;
  }
  return BIGINT_OK;
}

int bigint_square(const bigint* a, bigint* b) {
  // Long operands are split, those of zero or one digit go by columns, and the rest use the
  // schoolbook rows.
  if (a->used >= kKaratsubaSquareDigits) {
    BI_TRY(bigint_square_karatsuba(a, b));
  } else if (2 * a->used + 1 < BIGINT_COLUMNS && a->used < 2) {
    BI_TRY(bigint_square_comba(a, b));
  } else {
    BI_TRY(bigint_square_schoolbook(a, b));
  }
  b->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}

int bigint_mul_digit(const bigint* a, uint32_t d, bigint* c) {
  int n = a->used;
  d &= BIGINT_MASK;
  // The product needs at most one digit more than a. At full capacity there is no such digit, and
  // a carry left at the end is an error, reported after c has been overwritten.
  int width = min_int(n + 1, BIGINT_MAX_DIGITS);
  BI_TRY(bigint_reserve(c, width));
  int old_used = c->used;
  uint64_t u = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t r = u + uint64_t(a->digits[i]) * d;
    c->digits[i] = uint32_t(r) & BIGINT_MASK;
    u = r >> 31;
  }
  if (n < width) c->digits[n] = uint32_t(u);
  else if (u != 0) return BIGINT_ERR_VALUE;
  c->used = width;
  zero_range(c, width, old_used);
  bigint_trim(c);
  return BIGINT_OK;
}
