// Big-number addition, subtraction and shifts.

#include <cstring>

#include "crypto/bigint_priv.h"

namespace {

// Zeroes digits [from, to) of a, used after a result got shorter.
void zero_range(bigint* a, int from, int to) {
  // When the new result is at least as long as the old one, to - from is zero or negative. A
  // negative count cast to size_t would turn into a huge memset, so the test must stay.
  if (to > from) memset(a->digits + from, 0, sizeof(uint32_t) * size_t(to - from));
}

}  // namespace

// Computes |a| + |b| and leaves the sign to the caller. c may be a or b: lengths are read before
// c->used changes, and each digit is read before the same index is written.
int bigint_add_magnitudes(const bigint* a, const bigint* b, bigint* c) {
  const bigint* x = a->used > b->used ? a : b;
  int min = a->used < b->used ? a->used : b->used;
  int max = x->used;
  BI_TRY(bigint_reserve(c, max + 1));
  int old_used = c->used;
  uint32_t carry = 0;
  for (int i = 0; i < min; ++i) {
    // Two digits plus carry reach at most 2 * (2^31 - 1) + 1 = 2^32 - 1, so the sum fits in 32
    // bits and bit 31 is exactly the carry.
    uint32_t s = a->digits[i] + b->digits[i] + carry;
    c->digits[i] = s & BIGINT_MASK;
    carry = s >> 31;
  }
  for (int i = min; i < max; ++i) {
    uint32_t s = x->digits[i] + carry;
    c->digits[i] = s & BIGINT_MASK;
    carry = s >> 31;
  }
  c->digits[max] = carry;
  c->used = max + 1;
  zero_range(c, c->used, old_used);
  bigint_trim(c);
  return BIGINT_OK;
}

// Requires |a| >= |b|, which bigint_add and bigint_sub establish by comparing first; otherwise a
// final borrow would be lost. The sign of c is again the caller's job.
int bigint_sub_magnitudes(const bigint* a, const bigint* b, bigint* c) {
  BI_TRY(bigint_reserve(c, a->used));
  int old_used = c->used;
  int a_used = a->used, b_used = b->used;
  uint32_t borrow = 0;
  for (int i = 0; i < b_used; ++i) {
    // A negative difference wraps and sets bit 31, which becomes the borrow. For 0 - 1 the word is
    // 0xFFFFFFFF, giving digit 0x7FFFFFFF and borrow 1.
    uint32_t t = a->digits[i] - b->digits[i] - borrow;
    c->digits[i] = t & BIGINT_MASK;
    borrow = t >> 31;
  }
  for (int i = b_used; i < a_used; ++i) {
    uint32_t t = a->digits[i] - borrow;
    c->digits[i] = t & BIGINT_MASK;
    borrow = t >> 31;
  }
  c->used = a_used;
  zero_range(c, a_used, old_used);
  bigint_trim(c);
  return BIGINT_OK;
}

int bigint_add(const bigint* a, const bigint* b, bigint* c) {
  // Both signs are saved before c is written, because c may be the same record as a or b.
  int sa = a->sign, sb = b->sign;
  if (sa == sb) {
    BI_TRY(bigint_add_magnitudes(a, b, c));
    c->sign = c->used == 0 ? BIGINT_ZPOS : sa;
    return BIGINT_OK;
  }
  // With unlike signs the smaller magnitude is taken from the larger, and the larger one's sign
  // wins: 5 + (-7) gives 2 with b's sign. Equal magnitudes give zero, which must carry
  // BIGINT_ZPOS.
  if (bigint_compare_magnitude(a, b) == BIGINT_LT) {
    BI_TRY(bigint_sub_magnitudes(b, a, c));
    c->sign = c->used == 0 ? BIGINT_ZPOS : sb;
  } else {
    BI_TRY(bigint_sub_magnitudes(a, b, c));
    c->sign = c->used == 0 ? BIGINT_ZPOS : sa;
  }
  return BIGINT_OK;
}

int bigint_sub(const bigint* a, const bigint* b, bigint* c) {
  int sa = a->sign, sb = b->sign;
  if (sa != sb) {
    // a - (-b) = a + b with a's sign
    BI_TRY(bigint_add_magnitudes(a, b, c));
    c->sign = c->used == 0 ? BIGINT_ZPOS : sa;
    return BIGINT_OK;
  }
  if (bigint_compare_magnitude(a, b) != BIGINT_LT) {
    BI_TRY(bigint_sub_magnitudes(a, b, c));
    c->sign = c->used == 0 ? BIGINT_ZPOS : sa;
  } else {
    BI_TRY(bigint_sub_magnitudes(b, a, c));
    // Reached when |a| < |b| under equal signs, so the result has the opposite sign: 5 - 7 = -2
    // and -5 - (-7) = 2.
    c->sign = c->used == 0 ? BIGINT_ZPOS : (sa == BIGINT_ZPOS ? BIGINT_NEG : BIGINT_ZPOS);
  }
  return BIGINT_OK;
}

// Only the low 31 bits of d count, since bigint_set_digit masks it to one digit.
int bigint_add_digit(const bigint* a, uint32_t d, bigint* c) {
  bigint_temp t(1);
  bigint_set_digit(&t, d);
  return bigint_add(a, &t, c);
}

int bigint_sub_digit(const bigint* a, uint32_t d, bigint* c) {
  bigint_temp t(1);
  bigint_set_digit(&t, d);
  return bigint_sub(a, &t, c);
}

// Multiplies by 2^(31n) in place. The ranges overlap, hence memmove, and the low digits can be
// cleared only after the move.
int bigint_shift_digits_left(bigint* a, int n) {
  if (n <= 0) return BIGINT_OK;
  BI_TRY(bigint_reserve(a, a->used + n));
  memmove(a->digits + n, a->digits, sizeof(uint32_t) * size_t(a->used));
  memset(a->digits, 0, sizeof(uint32_t) * size_t(n));
  a->used += n;
  return BIGINT_OK;
}

// Divides the magnitude by 2^(31n), dropping the n lowest digits. The vacated top digits are
// cleared so that nothing nonzero stays above used.
int bigint_shift_digits_right(bigint* a, int n) {
  if (n <= 0) return BIGINT_OK;
  if (a->used <= n) {
    bigint_set_zero(a);
    return BIGINT_OK;
  }
  memmove(a->digits, a->digits + n, sizeof(uint32_t) * size_t(a->used - n));
  memset(a->digits + a->used - n, 0, sizeof(uint32_t) * size_t(n));
  a->used -= n;
  bigint_trim(a);
  return BIGINT_OK;
}

int bigint_double(const bigint* a, bigint* b) {
  int old_used = b->used, n = a->used;
  // An extra digit is needed only if bit 30 of the top digit is set. Asking for it regardless
  // would make a number that already fills BIGINT_MAX_DIGITS fail even when its double fits.
  bool grows = n > 0 && (a->digits[n - 1] >> 30) != 0;
  BI_TRY(bigint_reserve(b, grows ? n + 1 : n));
  uint32_t carry = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t d = a->digits[i];
    b->digits[i] = ((d << 1) | carry) & BIGINT_MASK;
    carry = d >> 30;
  }
  b->used = n;
  if (carry) b->digits[b->used++] = 1;
  zero_range(b, b->used, old_used);
  b->sign = a->sign;
  return BIGINT_OK;
}

// Runs from the top digit down, so each digit's low bit can enter the next lower digit as bit 30.
// Digits {0, 1}, which is 2^31, become {2^30, 0} and trim to one digit. An odd magnitude rounds
// toward zero.
int bigint_halve(const bigint* a, bigint* b) {
  BI_TRY(bigint_reserve(b, a->used));
  int old_used = b->used, n = a->used;
  uint32_t carry = 0;
  for (int i = n - 1; i >= 0; --i) {
    uint32_t d = a->digits[i];
    b->digits[i] = (d >> 1) | (carry << 30);
    carry = d & 1;
  }
  b->used = n;
  zero_range(b, n, old_used);
  b->sign = a->sign;
  bigint_trim(b);
  return BIGINT_OK;
}

int bigint_shift_bits_left(const bigint* a, int n, bigint* c) {
  BI_TRY(bigint_copy(a, c));
  if (n <= 0) return BIGINT_OK;
  if (c->used == 0) return BIGINT_OK;
  // Room for the whole digits plus one for bits pushed out of the top, so the write at
  // digits[c->used] below stays within alloc.
  BI_TRY(bigint_reserve(c, c->used + n / 31 + 1));
  if (n >= 31) BI_TRY(bigint_shift_digits_left(c, n / 31));
  // Whole digits are already moved; 1 to 30 bits may remain. A shift of 33 is one digit and 2
  // bits, and the top 2 bits of each digit carry into the next.
  int s = n % 31;
  if (s != 0) {
    uint32_t carry = 0;
    for (int i = 0; i < c->used; ++i) {
      uint32_t d = c->digits[i];
      c->digits[i] = ((d << s) | carry) & BIGINT_MASK;
      carry = d >> (31 - s);
    }
    if (carry) c->digits[c->used++] = carry;
  }
  bigint_trim(c);
  return BIGINT_OK;
}

// Keeps |a| mod 2^n together with a's sign, so -5 with n = 2 gives -1.
int bigint_low_bits(const bigint* a, int n, bigint* c) {
  if (n <= 0) {
    BI_TRY(bigint_copy(a, c));
    bigint_set_zero(c);
    return BIGINT_OK;
  }
  BI_TRY(bigint_copy(a, c));
  if (n >= 31 * a->used) return BIGINT_OK;
  int keep = (n + 30) / 31;
  zero_range(c, keep, c->used);
  c->used = keep;
  // For n = 40, keep is 2 and digits[1] retains 9 bits. If n is a multiple of 31 the mask is 0 and
  // hits the digit just above the kept ones, which is already zero.
  c->digits[n / 31] &= (1u << (n % 31)) - 1;
  bigint_trim(c);
  return BIGINT_OK;
}

// Puts |a| / 2^n, rounded down, in c and, if d is given, the bits shifted out in d. Both keep a's
// sign unless zero.
int bigint_shift_bits_right(const bigint* a, int n, bigint* c, bigint* d) {
  if (n <= 0) {
    BI_TRY(bigint_copy(a, c));
    if (d) bigint_set_zero(d);
    return BIGINT_OK;
  }
  bigint_temp rest(a->used);
  // The low bits must be taken before the copy into c, because c may be a itself. They wait in
  // rest and reach d last.
  if (d) BI_TRY(bigint_low_bits(a, n, &rest));
  BI_TRY(bigint_copy(a, c));
  if (n >= 31) BI_TRY(bigint_shift_digits_right(c, n / 31));
  int s = n % 31;
  if (s != 0 && c->used > 0) {
    uint32_t carry = 0, mask = (1u << s) - 1;
    for (int i = c->used - 1; i >= 0; --i) {
      uint32_t v = c->digits[i];
      c->digits[i] = (v >> s) | (carry << (31 - s));
      carry = v & mask;
    }
  }
  bigint_trim(c);
  if (c->used == 0) c->sign = BIGINT_ZPOS;
  if (d) bigint_swap(&rest, d);
  return BIGINT_OK;
}

int bigint_power_of_two(bigint* a, int n) {
  if (n < 0 || n / 31 + 1 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  // Clearing first and reserving second leaves every digit zero, so one bit completes the value.
  // For n = 40 that is bit 9 of digits[1].
  bigint_set_zero(a);
  BI_TRY(bigint_reserve(a, n / 31 + 1));
  a->used = n / 31 + 1;
  a->digits[n / 31] = 1u << (n % 31);
  a->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}
