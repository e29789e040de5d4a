// Big-number number theory: gcd, lcm, modular inverses, Jacobi symbol,
// integer roots and small powers.

#include "crypto/bigint_priv.h"

// Number theory built on halving, subtraction and the shared multiply and divide routines. The gcd
// and both inverses are binary algorithms that strip factors of two and subtract until one side is
// zero; lcm divides by the gcd, and bigint_inverse_mod hands odd moduli to the shorter variant.
// bigint_root takes its powers from bigint_pow_digit. Work is done in temporaries, and a failing
// step ends the call with its code.
int bigint_gcd(const bigint* a, const bigint* b, bigint* c) {
  if (a->used == 0 && b->used == 0) {
    // Two zeros give 1, not 0, so bigint_lcm never divides by zero.
    bigint_set_digit(c, 1);
    return BIGINT_OK;
  }
  if (a->used == 0) return bigint_copy(b, c);
  if (b->used == 0) return bigint_copy(a, c);
  // The result is negative only when both inputs are: -4 and -6 give -2.
  int sign = a->sign == b->sign ? a->sign : BIGINT_ZPOS;

  int n = a->used > b->used ? a->used : b->used;
  bigint_temp u(n + 1), v(n + 1), t(n + 1);
  BI_TRY(bigint_abs(a, &u));
  BI_TRY(bigint_abs(b, &v));
  int k = 0;
  bool have_t = false;
  // Removes the factors of two that both numbers share and counts them in k for the final shift.
  // For 12 and 18 this leaves 6 and 9 with k = 1.
  while (bigint_is_even(&u)) {
    if (bigint_is_odd(&v)) {
      BI_TRY(bigint_copy(&u, &t));
      have_t = true;
      break;
    }
    BI_TRY(bigint_halve(&u, &u));
    BI_TRY(bigint_halve(&v, &v));
    ++k;
  }
  if (!have_t) BI_TRY(bigint_negate(&v, &t));
  for (;;) {
    while (t.used > 0 && bigint_is_even(&t)) BI_TRY(bigint_halve(&t, &t));
    // The sign of t tells which number it replaces: u when positive, v when negative. From 6 and
    // 9, t = 6 halves to 3 and becomes u; 3 - 9 = -6 halves to -3 and makes v 3; the next
    // difference is 0, and 3 shifted by k = 1 gives 6.
    if (bigint_compare_digit(&t, 0) == BIGINT_GT) {
      BI_TRY(bigint_copy(&t, &u));
    } else {
      BI_TRY(bigint_negate(&t, &v));
    }
    BI_TRY(bigint_sub(&u, &v, &t));
    if (t.used == 0) break;
  }
  BI_TRY(bigint_shift_bits_left(&u, k, c));
  c->sign = c->used == 0 ? BIGINT_ZPOS : sign;
  return BIGINT_OK;
}

int bigint_lcm(const bigint* a, const bigint* b, bigint* c) {
  bigint_temp t(a->used + b->used + 1), g(a->used > b->used ? a->used : b->used);
  BI_TRY(bigint_mul(a, b, &t));
  BI_TRY(bigint_gcd(a, b, &g));
  return bigint_divide(&t, &g, c, nullptr);
}

// Handbook of Applied Cryptography, Algorithm 14.61 (binary extended
// Euclid) for an odd modulus, with only the coefficients of a.
int bigint_inverse_mod_odd(const bigint* a, const bigint* b, bigint* c) {
  if (b->sign == BIGINT_NEG || b->used == 0) return BIGINT_ERR_VALUE;
  // Zero has no inverse, and the loop below would not end for it.
  if (a->used == 0) return BIGINT_ERR_VALUE;
  int n = (a->used > b->used ? a->used : b->used) + 2;
  bigint_temp x(n), y(n), u(n), v(n), B(n), D(n);
  BI_TRY(bigint_copy(b, &x));
  BI_TRY(bigint_abs(a, &y));
  if (bigint_is_even(&x) && bigint_is_even(&y)) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_copy(&x, &u));
  BI_TRY(bigint_copy(&y, &v));
  // From here on u equals B times |a| and v equals D times |a|, both modulo x. B starts at zero
  // because u starts as the modulus itself.
  bigint_set_digit(&D, 1);
  do {
    while (bigint_is_even(&u)) {
      BI_TRY(bigint_halve(&u, &u));
      // Subtracting the odd modulus makes an odd coefficient even without changing its residue, so
      // the halving is exact.
      if (bigint_is_odd(&B)) BI_TRY(bigint_sub(&B, &x, &B));
      BI_TRY(bigint_halve(&B, &B));
    }
    while (bigint_is_even(&v)) {
      BI_TRY(bigint_halve(&v, &v));
      if (bigint_is_odd(&D)) BI_TRY(bigint_sub(&D, &x, &D));
      BI_TRY(bigint_halve(&D, &D));
    }
    if (bigint_compare(&u, &v) != BIGINT_LT) {
      BI_TRY(bigint_sub(&u, &v, &u));
      BI_TRY(bigint_sub(&B, &D, &B));
    } else {
      BI_TRY(bigint_sub(&v, &u, &v));
      BI_TRY(bigint_sub(&D, &B, &D));
    }
  } while (u.used != 0);
  // v has ended as the gcd, and an inverse exists only when that is 1.
  if (bigint_compare_digit(&v, 1) != BIGINT_EQ) return BIGINT_ERR_VALUE;
  while (D.sign == BIGINT_NEG) BI_TRY(bigint_add(&D, b, &D));
  // D is the inverse of |a| and takes the sign of a. For 3 mod 7, D ends at -2 and becomes 5; for
  // -3 the result is -5, and both products are 15.
  D.sign = D.used == 0 ? BIGINT_ZPOS : a->sign;
  bigint_swap(&D, c);
  return BIGINT_OK;
}

int bigint_inverse_mod(const bigint* a, const bigint* b, bigint* c) {
  if (b->sign == BIGINT_NEG || b->used == 0) return BIGINT_ERR_VALUE;
  // The shorter variant needs an odd modulus to make coefficients even; an even one needs all four
  // coefficients below.
  if (bigint_is_odd(b)) return bigint_inverse_mod_odd(a, b, c);
  if (a->used == 0) return BIGINT_ERR_VALUE;
  int n = (a->used > b->used ? a->used : b->used) + 2;
  bigint_temp x(n), y(n), u(n), v(n), A(n), B(n), C(n), D(n);
  BI_TRY(bigint_abs(a, &x));
  BI_TRY(bigint_copy(b, &y));
  if (bigint_is_even(&x) && bigint_is_even(&y)) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_copy(&x, &u));
  BI_TRY(bigint_copy(&y, &v));
  // The loop keeps u = A x + B y and v = C x + D y, which holds at the start with A = D = 1 and
  // the other two zero.
  bigint_set_digit(&A, 1);
  bigint_set_digit(&D, 1);
  do {
    while (bigint_is_even(&u)) {
      BI_TRY(bigint_halve(&u, &u));
      // Adding y to A and taking x from B leaves A x + B y as it was. With x odd and y even, an
      // even u means A is even, so B is the odd one and both come out even.
      if (bigint_is_odd(&A) || bigint_is_odd(&B)) {
        BI_TRY(bigint_add(&A, &y, &A));
        BI_TRY(bigint_sub(&B, &x, &B));
      }
      BI_TRY(bigint_halve(&A, &A));
      BI_TRY(bigint_halve(&B, &B));
    }
    while (bigint_is_even(&v)) {
      BI_TRY(bigint_halve(&v, &v));
      if (bigint_is_odd(&C) || bigint_is_odd(&D)) {
        BI_TRY(bigint_add(&C, &y, &C));
        BI_TRY(bigint_sub(&D, &x, &D));
      }
      BI_TRY(bigint_halve(&C, &C));
      BI_TRY(bigint_halve(&D, &D));
    }
    if (bigint_compare(&u, &v) != BIGINT_LT) {
      BI_TRY(bigint_sub(&u, &v, &u));
      BI_TRY(bigint_sub(&A, &C, &A));
      BI_TRY(bigint_sub(&B, &D, &B));
    } else {
      BI_TRY(bigint_sub(&v, &u, &v));
      BI_TRY(bigint_sub(&C, &A, &C));
      BI_TRY(bigint_sub(&D, &B, &D));
    }
  } while (u.used != 0);
  // At the end C x + D y = v = 1, so C is the inverse of x modulo y. For 3 mod 8, C = 3 and D =
  // -1: 9 - 8 = 1.
  if (bigint_compare_digit(&v, 1) != BIGINT_EQ) return BIGINT_ERR_VALUE;
  while (C.sign == BIGINT_NEG) BI_TRY(bigint_add(&C, b, &C));
  bigint_swap(&C, c);
  return BIGINT_OK;
}

// Handbook of Applied Cryptography, Algorithm 2.149.
int bigint_jacobi(const bigint* a, const bigint* p, int* r) {
  if (p->sign == BIGINT_NEG || bigint_is_even(p)) return BIGINT_ERR_VALUE;
  if (a->used == 0) {
    *r = 0;
    return BIGINT_OK;
  }
  if (bigint_compare_digit(a, 1) == BIGINT_EQ) {
    *r = 1;
    return BIGINT_OK;
  }
  int n = (a->used > p->used ? a->used : p->used) + 1;
  bigint_temp a1(n), p1(n);
  BI_TRY(bigint_copy(a, &a1));
  int e = 0;
  while (bigint_is_even(&a1)) {
    ++e;
    BI_TRY(bigint_halve(&a1, &a1));
  }
  int s = 1;
  // Pairs of twos cancel, so only an odd count matters; 2 then contributes 1 when p is 1 or 7
  // modulo 8 and -1 when it is 3 or 5.
  if (e & 1) {
    uint32_t pm8 = 0;
    BI_TRY(bigint_mod_digit(p, 8, &pm8));
    s = (pm8 == 1 || pm8 == 7) ? 1 : (pm8 == 3 || pm8 == 5) ? -1 : 0;
  }
  // Quadratic reciprocity: swapping the two numbers flips the sign when both are 3 modulo 4. For 6
  // over 7, the 2 gives 1, the swap with 3 gives -1, and 7 mod 3 = 1 ends the recursion with -1.
  if ((p->digits[0] & 3) == 3 && (a1.digits[0] & 3) == 3) s = -s;
  if (bigint_compare_digit(&a1, 1) == BIGINT_EQ) {
    *r = s;
    return BIGINT_OK;
  }
  BI_TRY(bigint_mod(p, &a1, &p1));
  int inner = 0;
  // a1 is odd after the halvings, as the lower argument must be, and the remainder is smaller than
  // it, so the recursion ends.
  BI_TRY(bigint_jacobi(&p1, &a1, &inner));
  *r = s * inner;
  return BIGINT_OK;
}

int bigint_pow_digit(const bigint* a, uint32_t d, bigint* c) {
  d &= BIGINT_MASK;
  bigint g, res;
  bigint_init_copy(&g, a);
  bigint_init(&res);
  bigint_set_digit(&res, 1);
  // Goes through the bits from the top; squaring 1 for the leading zeros changes nothing, and d =
  // 0 gives 1.
  for (int bit = BIGINT_DIGIT_BITS - 1; bit >= 0; --bit) {
    BI_TRY(bigint_square(&res, &res));
    if ((d >> bit) & 1) BI_TRY(bigint_mul(&res, &g, &res));
  }
  bigint_swap(&res, c);
  return BIGINT_OK;
}

// Newton's method.
int bigint_root(const bigint* a, uint32_t n, bigint* c) {
  if (n == 0) return BIGINT_ERR_VALUE;
  if ((n & 1) == 0 && a->sign == BIGINT_NEG) return BIGINT_ERR_VALUE;
  // The root is taken of the magnitude and the sign put back at the end, so the cube root of -27
  // is -3.
  int sign = a->sign;
  bigint aa, t1, t2, t3;
  bigint_init_copy(&aa, a);
  aa.sign = BIGINT_ZPOS;
  bigint_init_multi(&t1, &t2, &t3, nullptr);
  if (n == 1 || aa.used == 0) {
    bigint_swap(&aa, c);
    c->sign = c->used == 0 ? BIGINT_ZPOS : sign;
    return BIGINT_OK;
  }
  // Start above the root, 2^ceil(bits / n), so Newton's steps descend.
  BI_TRY(bigint_power_of_two(&t2, (bigint_bit_length(&aa) + int(n) - 1) / int(n)));
  for (;;) {
    BI_TRY(bigint_copy(&t2, &t1));
    // t3 holds t1^(n-1), which serves both for t1^n and, times n, for the slope that the
    // difference is divided by.
    BI_TRY(bigint_pow_digit(&t1, n - 1, &t3));
    BI_TRY(bigint_mul(&t3, &t1, &t2));
    BI_TRY(bigint_sub(&t2, &aa, &t2));
    BI_TRY(bigint_mul_digit(&t3, n, &t3));
    BI_TRY(bigint_divide(&t2, &t3, &t3, nullptr));
    BI_TRY(bigint_sub(&t1, &t3, &t2));
    if (bigint_compare(&t1, &t2) == BIGINT_EQ) break;
    // Once the step is below 1 the estimate only shrinks by rounding.
    if (bigint_compare(&t2, &t1) == BIGINT_GT) break;
  }
  // The division rounds the step down, so the estimate can stop above the root but not below it.
  // The cube root of 30 starts at 4, where the step 34 / 48 is 0; 64 exceeds 30, so it drops to 3.
  for (;;) {
    BI_TRY(bigint_pow_digit(&t1, n, &t3));
    if (bigint_compare(&t3, &aa) != BIGINT_GT) break;
    BI_TRY(bigint_sub_digit(&t1, 1, &t1));
  }
  bigint_swap(&t1, c);
  c->sign = c->used == 0 ? BIGINT_ZPOS : sign;
  return BIGINT_OK;
}
