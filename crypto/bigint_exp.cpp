// Modular exponentiation by sliding windows, reduced with Barrett or
// Montgomery.

#include "crypto/bigint_priv.h"

namespace {

// Computes g^x mod p. bigint_pow_mod picks Montgomery or Barrett reduction from the modulus; the
// chosen routine prepares M[1] and the start value of res, and windowed turns them into the power
// through a reducer that hides which method is in use. The window width follows the exponent's bit
// length and stops at 8, because M has 256 entries. y is written only by the final swap, so it
// keeps its old value on failure and may be the same record as an input.
int window_bits(int exponent_bits) {
  if (exponent_bits <= 7) return 2;
  if (exponent_bits <= 36) return 3;
  if (exponent_bits <= 140) return 4;
  if (exponent_bits <= 450) return 5;
  if (exponent_bits <= 1303) return 6;
  if (exponent_bits <= 3529) return 7;
  return 8;
}

struct reducer {
  const bigint* p;
  const bigint* mu;  // Barrett
  uint32_t rho;      // Montgomery
  bool montgomery;
  int reduce(bigint* x) const { return montgomery ? montgomery_reduce(x, p, rho) : barrett_reduce(x, p, mu); }
};

// The table M (2^w entries) is filled from M[1]; res holds the start
// value (1, or R mod p for Montgomery). The scan is the same for both.
int windowed(const bigint* x, bigint* res, bigint (&M)[256], int w, const reducer& red) {
  int half = 1 << (w - 1);
  // A window starts with a 1 bit, so only M[1] and the upper half of the table are needed: for w =
  // 3, two squarings give M[4], and multiplying by M[1] gives M[5] to M[7].
  BI_TRY(bigint_copy(&M[1], &M[half]));
  for (int i = 0; i < w - 1; ++i) {
    BI_TRY(bigint_square(&M[half], &M[half]));
    BI_TRY(red.reduce(&M[half]));
  }
  for (int i = half + 1; i < (1 << w); ++i) {
    BI_TRY(bigint_mul(&M[i - 1], &M[1], &M[i]));
    BI_TRY(red.reduce(&M[i]));
  }

  // mode is 0 before the first 1 bit, 1 between windows and 2 inside a window, where zero bits are
  // collected too.
  int mode = 0, filled = 0, window = 0;
  for (int digit = x->used - 1; digit >= 0; --digit) {
    uint32_t word = x->digits[digit];
    for (int bit = BIGINT_DIGIT_BITS - 1; bit >= 0; --bit) {
      int y = int((word >> bit) & 1);
      if (mode == 0 && y == 0) continue;
      if (mode == 1 && y == 0) {
        BI_TRY(bigint_square(res, res));
        BI_TRY(red.reduce(res));
        continue;
      }
      ++filled;
      // Bits fill the window from the top: with w = 3, the bits 1, 0, 1 make it 4, 4, 5 and select
      // M[5].
      window |= y << (w - filled);
      mode = 2;
      if (filled == w) {
        for (int i = 0; i < w; ++i) {
          BI_TRY(bigint_square(res, res));
          BI_TRY(red.reduce(res));
        }
        BI_TRY(bigint_mul(res, &M[window], res));
        BI_TRY(red.reduce(res));
        filled = 0;
        window = 0;
        mode = 1;
      }
    }
  }
  // Fewer than w bits are left, so they are applied one by one. With w = 3 and bits 1, 1 left,
  // window is 6; the shifts make it 12 and then 24, and bit 3 is set both times.
  if (mode == 2 && filled > 0) {
    for (int i = 0; i < filled; ++i) {
      BI_TRY(bigint_square(res, res));
      BI_TRY(red.reduce(res));
      window <<= 1;
      if (window & (1 << w)) {
        BI_TRY(bigint_mul(res, &M[1], res));
        BI_TRY(red.reduce(res));
      }
    }
  }
  return BIGINT_OK;
}

}  // namespace

int bigint_pow_mod_barrett(const bigint* g, const bigint* x, const bigint* p, bigint* y) {
  if (p->used == 0 || p->sign == BIGINT_NEG) return BIGINT_ERR_VALUE;
  // The Barrett set-up needs 2k + 1 digits for mu and 2k + 19 in total.
  if (2 * p->used + 19 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  int w = window_bits(bigint_bit_length(x));
  bigint mu, res;
  bigint_init(&mu);
  bigint_init_size(&res, 2 * p->used + 2);
  BI_TRY(barrett_setup(&mu, p));
  bigint M[256];
  for (int i = 1; i < (1 << w); ++i) bigint_init_size(&M[i], 1);
  BI_TRY(bigint_mod(g, p, &M[1]));
  bigint_set_digit(&res, 1);
  reducer red{p, &mu, 0, false};
  BI_TRY(windowed(x, &res, M, w, red));
  bigint_swap(&res, y);
  return BIGINT_OK;
}

int bigint_pow_mod_montgomery(const bigint* g, const bigint* x, const bigint* p, bigint* y) {
  if (p->used == 0 || p->sign == BIGINT_NEG) return BIGINT_ERR_VALUE;
  if (2 * p->used + 2 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  int w = window_bits(bigint_bit_length(x));
  uint32_t rho = 0;
  BI_TRY(montgomery_setup(p, &rho));
  bigint res;
  bigint_init(&res);
  BI_TRY(montgomery_normalization(&res, p));
  bigint M[256];
  for (int i = 1; i < (1 << w); ++i) bigint_init_size(&M[i], 2 * p->used + 2);
  // A negative base is reduced into 0 .. p-1 first.
  BI_TRY(bigint_mod(g, p, &M[1]));
  BI_TRY(bigint_mul_mod(&M[1], &res, p, &M[1]));
  reducer red{p, nullptr, rho, true};
  BI_TRY(windowed(x, &res, M, w, red));
  // One more reduction divides out the factor R that Montgomery form carries.
  BI_TRY(montgomery_reduce(&res, p, rho));
  bigint_swap(&res, y);
  return BIGINT_OK;
}

int bigint_pow_mod(const bigint* g, const bigint* x, const bigint* p, bigint* y) {
  // Montgomery reduction works only for an odd modulus. The test for used > 0 comes first so that
  // digits[0] is a real digit.
  if (p->used > 0 && (p->digits[0] & 1) && p->used >= 5 && p->used < 128)
    return bigint_pow_mod_montgomery(g, x, p, y);
  return bigint_pow_mod_barrett(g, x, p, y);
}
