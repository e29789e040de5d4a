// Big-number records, comparisons and bitwise operations.

#include <cstdarg>
#include <cstring>

#include "crypto/bigint_priv.h"

// Keeps the big-number record and the operations that don't need carries. A value is a sign plus
// 31-bit digits, lowest first, stored inside the record; used counts the value's digits and alloc
// those with defined contents. Writers call bigint_reserve before storing digits, set used, then
// call bigint_trim, which restores the form the comparisons and bigint_bit_length depend on: a
// nonzero top digit, and zero as used 0 with BIGINT_ZPOS. A record has to pass through an init
// function before other calls, because they read its alloc and used.
int bigint_init(bigint* a) {
  memset(a->digits, 0, sizeof a->digits);
  a->used = 0;
  a->alloc = 256;
  a->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}

int bigint_init_size(bigint* a, int n) {
  if (n < 0) n = 0;
  // Adds 16 digits of headroom, so n = 4 gives alloc 20. An oversized n is capped silently; the
  // error appears later, when bigint_reserve is asked for too much.
  n += 16;
  if (n > BIGINT_MAX_DIGITS) n = BIGINT_MAX_DIGITS;
  memset(a->digits, 0, sizeof(uint32_t) * size_t(n));
  a->used = 0;
  a->alloc = n;
  a->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}

int bigint_init_copy(bigint* a, const bigint* b) {
  // Needed first because bigint_copy reads the target's used and alloc.
  bigint_init(a);
  return bigint_copy(b, a);
}

// The argument list must end with a null bigint pointer, the one thing that stops the loop.
int bigint_init_multi(bigint* a, ...) {
  va_list args;
  va_start(args, a);
  for (bigint* p = a; p != nullptr; p = va_arg(args, bigint*)) bigint_init(p);
  va_end(args);
  return BIGINT_OK;
}

// There is no storage to free. With alloc at 0, the next bigint_reserve zeroes the digits again
// from index 0, so the record can be reused.
void bigint_clear(bigint* a) {
  a->used = 0;
  a->alloc = 0;
}

void bigint_clear_multi(bigint* a, ...) {
  va_list args;
  va_start(args, a);
  for (bigint* p = a; p != nullptr; p = va_arg(args, bigint*)) bigint_clear(p);
  va_end(args);
}

void bigint_set_zero(bigint* a) {
  a->sign = BIGINT_ZPOS;
  a->used = 0;
  // Clearing up to alloc, not just used, lets callers such as bigint_set_u32 and
  // bigint_power_of_two raise used afterwards and find zeros.
  memset(a->digits, 0, sizeof(uint32_t) * size_t(a->alloc));
}

// Allocates nothing: it extends the defined part of the fixed array by zeroing digits from alloc
// up to n. The value and used don't change, and on failure the record is untouched.
int bigint_reserve(bigint* a, int n) {
  if (n > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  if (a->alloc < n) {
    memset(a->digits + a->alloc, 0, sizeof(uint32_t) * size_t(n - a->alloc));
    a->alloc = n;
  }
  return BIGINT_OK;
}

int bigint_fit(bigint* a) {
  a->alloc = a->used;
  return BIGINT_OK;
}

int bigint_copy(const bigint* a, bigint* b) {
  // Copying onto itself is a no-op that in-place callers count on, and memcpy must not get
  // overlapping ranges.
  if (a == b) return BIGINT_OK;
  BI_TRY(bigint_reserve(b, a->used));
  int old_used = b->used;
  b->used = a->used;
  b->sign = a->sign;
  memcpy(b->digits, a->digits, sizeof(uint32_t) * size_t(a->used));
  // Digits above the new value: zero them up to alloc (covers the old used).
  int top = old_used > b->alloc ? old_used : b->alloc;
  if (top > a->used) memset(b->digits + a->used, 0, sizeof(uint32_t) * size_t(top - a->used));
  return BIGINT_OK;
}

void bigint_swap(bigint* a, bigint* b) {
  if (a == b) return;
  // Digits at or above alloc hold no defined value, so only the initialised
  // part of the two records needs to move.
  int n = a->alloc > b->alloc ? a->alloc : b->alloc;
  if (a->used > n) n = a->used;
  if (b->used > n) n = b->used;
  if (n > BIGINT_MAX_DIGITS) n = BIGINT_MAX_DIGITS;
  // The arrays sit inside the records, so digits are exchanged one by one and the cost grows with
  // the larger alloc.
  for (int i = 0; i < n; ++i) {
    uint32_t t = a->digits[i];
    a->digits[i] = b->digits[i];
    b->digits[i] = t;
  }
  int32_t t;
  t = a->used, a->used = b->used, b->used = t;
  t = a->alloc, a->alloc = b->alloc, b->alloc = t;
  t = a->sign, a->sign = b->sign, b->sign = t;
}

void bigint_trim(bigint* a) {
  while (a->used > 0 && a->digits[a->used - 1] == 0) --a->used;
  if (a->used == 0) a->sign = BIGINT_ZPOS;
}

void bigint_set_digit(bigint* a, uint32_t d) {
  bigint_set_zero(a);
  // alloc can be 0 after bigint_clear or bigint_fit.
  if (a->alloc < 1) bigint_reserve(a, 1);
  a->digits[0] = d & BIGINT_MASK;
  a->used = a->digits[0] != 0 ? 1 : 0;
}

int bigint_set_u32(bigint* a, uint32_t v) {
  bigint_set_zero(a);
  BI_TRY(bigint_reserve(a, 2));
  a->digits[0] = v & BIGINT_MASK;
  // A 32-bit value can exceed one digit by its top bit: 0x80000005 becomes digits {5, 1}.
  a->digits[1] = v >> 31;
  a->used = 2;
  bigint_trim(a);
  return BIGINT_OK;
}

int bigint_compare_magnitude(const bigint* a, const bigint* b) {
  // More digits means a larger magnitude only if both numbers are trimmed.
  if (a->used != b->used) return a->used > b->used ? BIGINT_GT : BIGINT_LT;
  for (int i = a->used - 1; i >= 0; --i) {
    if (a->digits[i] != b->digits[i]) return a->digits[i] > b->digits[i] ? BIGINT_GT : BIGINT_LT;
  }
  return BIGINT_EQ;
}

int bigint_compare(const bigint* a, const bigint* b) {
  if (a->sign != b->sign) return a->sign == BIGINT_NEG ? BIGINT_LT : BIGINT_GT;
  // Between two negatives the larger magnitude is the smaller number, so the operands swap: -5
  // against -7 compares 7 with 5 and gives BIGINT_GT.
  return a->sign == BIGINT_NEG ? bigint_compare_magnitude(b, a) : bigint_compare_magnitude(a, b);
}

int bigint_compare_digit(const bigint* a, uint32_t d) {
  if (a->sign == BIGINT_NEG) return BIGINT_LT;
  if (a->used > 1) return BIGINT_GT;
  uint32_t v = a->used == 1 ? a->digits[0] : 0;
  return v > d ? BIGINT_GT : v < d ? BIGINT_LT : BIGINT_EQ;
}

int bigint_bit_length(const bigint* a) {
  if (a->used == 0) return 0;
  uint32_t top = a->digits[a->used - 1];
  int bits = 0;
  while (top != 0) {
    ++bits;
    top >>= 1;
  }
  // Digits {5, 1} give 31 + 1 = 32 bits.
  return BIGINT_DIGIT_BITS * (a->used - 1) + bits;
}

int bigint_abs(const bigint* a, bigint* b) {
  BI_TRY(bigint_copy(a, b));
  b->sign = BIGINT_ZPOS;
  return BIGINT_OK;
}

int bigint_negate(const bigint* a, bigint* b) {
  BI_TRY(bigint_copy(a, b));
  b->sign = b->used == 0 ? BIGINT_ZPOS : (a->sign == BIGINT_NEG ? BIGINT_ZPOS : BIGINT_NEG);
  return BIGINT_OK;
}

namespace {

enum class bit_op { kAnd, kOr, kXor };

// Combines magnitudes digit by digit and keeps the sign of the operand copied into t, which is b
// when lengths are equal. Building the result in t lets c be a or b.
int bitwise(const bigint* a, const bigint* b, bigint* c, bit_op op) {
  const bigint* longer = a->used > b->used ? a : b;
  const bigint* other = longer == a ? b : a;
  bigint_temp t(longer->used);
  BI_TRY(bigint_copy(longer, &t));
  for (int i = 0; i < other->used; ++i) {
    switch (op) {
      case bit_op::kAnd: t.digits[i] &= other->digits[i]; break;
      case bit_op::kOr: t.digits[i] |= other->digits[i]; break;
      case bit_op::kXor: t.digits[i] ^= other->digits[i]; break;
    }
  }
  if (op == bit_op::kAnd) {
    // The shorter operand counts as zero up here, which clears the digits for AND. OR and XOR
    // leave them as copied.
    for (int i = other->used; i < t.used; ++i) t.digits[i] = 0;
  }
  bigint_trim(&t);
  bigint_swap(&t, c);
  return BIGINT_OK;
}

}  // namespace

int bigint_and(const bigint* a, const bigint* b, bigint* c) { return bitwise(a, b, c, bit_op::kAnd); }
int bigint_or(const bigint* a, const bigint* b, bigint* c) { return bitwise(a, b, c, bit_op::kOr); }
int bigint_xor(const bigint* a, const bigint* b, bigint* c) { return bitwise(a, b, c, bit_op::kXor); }
