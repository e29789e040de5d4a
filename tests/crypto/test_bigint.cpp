// Big numbers: edge cases of each operation, and random cases checked
// against Python's integers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bigint_util.h"

namespace {

// Checks the big number functions in two ways: fixed cases with known results, and random cases
// that a Python script recomputes. Numbers are kept as 31-bit digits, lowest first, with a count
// of used digits and a separate sign, and many tests read those fields directly. Most results are
// compared as signed hex text. The random test writes each operation with its operands and result
// to a temp file, runs the checker on it, and fails on the line numbers the checker prints.
TEST(Bigint, ComparisonsAndBits) {
  // The last pair has two digits on both sides: 100000000 is {0, 2} and FFFFFFFF is {7FFFFFFF, 1},
  // so the top digit must decide before the larger low digit is seen.
  struct {
    const char *a, *b;
    int cmp;
  } cmp_cases[] = {{"-5", "-3", BIGINT_LT}, {"-3", "2", BIGINT_LT}, {"0", "0", BIGINT_EQ},
                   {"2", "-3", BIGINT_GT},  {"100000000", "FFFFFFFF", BIGINT_GT}};
  for (const auto& c : cmp_cases) {
    big a(c.a), b(c.b);
    EXPECT_EQ(bigint_compare(&a, &b), c.cmp) << c.a << " " << c.b;
  }
  big neg("-1"), zero("0");
  EXPECT_EQ(bigint_compare_digit(&neg, 0), BIGINT_LT);
  EXPECT_EQ(bigint_compare_digit(&zero, 0), BIGINT_EQ);

  big one("1"), p31("80000000");
  EXPECT_EQ(bigint_bit_length(&zero), 0);
  EXPECT_EQ(bigint_bit_length(&one), 1);
  EXPECT_EQ(bigint_bit_length(&p31), 32);
  // 2^31 needs 32 bits, one more than a digit holds, so it is stored as {0, 1}.
  EXPECT_EQ(p31.used, 2);

  big v;
  // A full 32-bit value spills over: FFFFFFFF = 1 * 2^31 + 7FFFFFFF.
  bigint_set_u32(&v, 0xFFFFFFFFu);
  EXPECT_EQ(v.used, 2);
  EXPECT_EQ(v.digits[0], 0x7FFFFFFFu);
  EXPECT_EQ(v.digits[1], 1u);
  // Only the low 31 bits are kept. Bit 31 alone therefore gives zero, which has no used digits.
  bigint_set_digit(&v, 0x80000000u);
  EXPECT_EQ(v.used, 0);
}

TEST(Bigint, RecordsStayZeroAboveUsed) {
  // 73 hex digits with a leading 1 make 289 bits, which is ten 31-bit digits.
  big ten("123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"), one("7");
  ASSERT_GE(ten.used, 9);
  // The source comes first. Copying one digit over ten must clear the nine left above it, or a
  // later operation that grows the number could pick up old digits.
  bigint_copy(&one, &ten);
  EXPECT_EQ(ten.used, 1);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(ten.digits[i], 0u) << i;

  big r;
  r.digits[260] = 99;  // beyond alloc: undefined until reserved
  // Growing must clear the newly reserved digits, so the 99 planted above has to disappear.
  bigint_reserve(&r, 300);
  EXPECT_EQ(r.alloc, 300);
  EXPECT_EQ(r.digits[260], 0u);
  // Asking for less than is already reserved succeeds and does not shrink the record.
  EXPECT_EQ(bigint_reserve(&r, 100), BIGINT_OK);
  EXPECT_EQ(r.alloc, 300);
  EXPECT_EQ(bigint_reserve(&r, BIGINT_MAX_DIGITS + 1), BIGINT_ERR_VALUE);

  big z;
  // Builds a negative zero with three zero digits by hand. Trimming must drop the digits and also
  // reset the sign, because zero has just one valid form.
  z.used = 3;
  z.sign = BIGINT_NEG;
  bigint_trim(&z);
  EXPECT_EQ(z.used, 0);
  EXPECT_EQ(z.sign, BIGINT_ZPOS);
}

TEST(Bigint, BitwiseKeepsTheLongerOperandsDigits) {
  // The names count digits, not values: three is a three-digit number, while one is a single digit
  // with the value 3.
  big three, one("3");
  three.digits[0] = 1;
  three.digits[1] = 0x12345678;
  three.digits[2] = 0x7FFFFFFF;
  three.used = 3;
  big c;
  bigint_and(&three, &one, &c);
  // The shorter operand counts as zero above its end, so AND leaves only 1 & 3 = 1 in the lowest
  // digit.
  EXPECT_LE(c.used, 1);
  EXPECT_EQ(hex_of(&c), "1");
  // OR and XOR must carry the upper digits over unchanged. Only the lowest one changes: 1 | 3 = 3
  // and 1 ^ 3 = 2.
  bigint_or(&three, &one, &c);
  ASSERT_EQ(c.used, 3);
  EXPECT_EQ(c.digits[0], 3u);
  EXPECT_EQ(c.digits[1], 0x12345678u);
  EXPECT_EQ(c.digits[2], 0x7FFFFFFFu);
  bigint_xor(&three, &one, &c);
  ASSERT_EQ(c.used, 3);
  EXPECT_EQ(c.digits[0], 2u);
  EXPECT_EQ(c.digits[2], 0x7FFFFFFFu);
}

// Operations on small values whose results are worked out by hand.
TEST(Bigint, ArithmeticEdgeCases) {
  // Division truncates toward zero and the remainder takes the dividend's sign: -7 = -3 * 2 - 1.
  // The mod rows instead give a result from 0 up to the positive modulus: -7 mod 5 = 3. A gcd is
  // negative for two negative operands, and gcd(0, 0) is 1. An inverse keeps the sign of its
  // operand: -3 * -5 = 15 = 1 mod 7. Roots round toward zero, so the cube root of 1A (26) is 2.
  struct {
    const char* op;
    const char *a, *b, *expect;
  } cases[] = {
      {"add", "5", "-5", "0"},       {"add", "-5", "3", "-2"},        {"add", "-3", "5", "2"},
      {"add", "7FFFFFFF", "1", "80000000"},
      {"sub", "-3", "-5", "2"},      {"sub", "-5", "-3", "-2"},       {"sub", "3", "3", "0"},
      {"sub", "0", "1", "-1"},       {"mul", "0", "-5", "0"},         {"mul", "-3", "-4", "C"},
      {"mul", "-3", "4", "-C"},      {"mul", "7FFFFFFF", "7FFFFFFF", "3FFFFFFF00000001"},
      {"div", "-7", "2", "-3"},      {"rem", "-7", "2", "-1"},        {"div", "7", "-2", "-3"},
      {"rem", "7", "-2", "1"},       {"div", "-7", "-2", "3"},        {"rem", "-7", "-2", "-1"},
      {"div", "3", "7", "0"},        {"rem", "-3", "7", "-3"},
      {"div", "4000000000000000", "7FFFFFFF", "80000001"},
      {"rem", "4000000000000000", "7FFFFFFF", "1"},
      {"mod", "-7", "5", "3"},       {"mod", "-3", "7", "4"},         {"mod", "-A", "5", "0"},
      {"gcd", "C", "12", "6"},       {"gcd", "-C", "-12", "-6"},      {"gcd", "-C", "12", "6"},
      {"gcd", "0", "-5", "-5"},      {"gcd", "7", "0", "7"},          {"gcd", "0", "0", "1"},
      {"gcd", "10000000000", "1800000000", "800000000"},
      {"lcm", "4", "6", "C"},        {"inv", "3", "8", "3"},          {"inv", "3", "7", "5"},
      {"inv", "-3", "7", "-5"},      {"root3", "1B", "", "3"},        {"root3", "1A", "", "2"},
      {"root3", "-1B", "", "-3"},    {"pow", "3", "5", "F3"},         {"pow", "-7", "0", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.a + " " + c.b);
    big a(c.a), b(c.b), r;
    // A new op name needs its own branch below. Without one, err stays BIGINT_OK and r stays zero,
    // so a row that expects 0 would pass untested.
    int err = BIGINT_OK;
    std::string op = c.op;
    if (op == "add") err = bigint_add(&a, &b, &r);
    if (op == "sub") err = bigint_sub(&a, &b, &r);
    if (op == "mul") err = bigint_mul(&a, &b, &r);
    // Either result pointer of the division may be null when the caller wants just the other one.
    if (op == "div") err = bigint_divide(&a, &b, &r, nullptr);
    if (op == "rem") err = bigint_divide(&a, &b, nullptr, &r);
    if (op == "mod") err = bigint_mod(&a, &b, &r);
    if (op == "gcd") err = bigint_gcd(&a, &b, &r);
    if (op == "lcm") err = bigint_lcm(&a, &b, &r);
    if (op == "inv") err = bigint_inverse_mod(&a, &b, &r);
    if (op == "root3") err = bigint_root(&a, 3, &r);
    // The exponent is a plain digit, not a big number. A zero has no used digits, so 0 is passed
    // directly instead of reading digits[0].
    if (op == "pow") err = bigint_pow_digit(&a, bigint_compare_digit(&b, 0) == BIGINT_EQ ? 0 : b.digits[0], &r);
    EXPECT_EQ(err, BIGINT_OK);
    EXPECT_EQ(hex_of(&r), c.expect);
    // A zero result must carry the positive sign, as in 0 * -5.
    EXPECT_TRUE(r.used > 0 || r.sign == BIGINT_ZPOS);
  }
}

TEST(Bigint, Refusals) {
  big seven("7"), zero("0"), two("2"), eight("8"), fourteen("E"), minus4("-4"), r;
  EXPECT_EQ(bigint_divide(&seven, &zero, &r, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_mod(&seven, &zero, &r), BIGINT_ERR_VALUE);
  // Starts at a nonzero value to show that the refused division still sets the remainder to 0.
  uint32_t rem = 5;
  EXPECT_EQ(bigint_divide_digit(&seven, 0, &r, &rem), BIGINT_ERR_VALUE);
  EXPECT_EQ(rem, 0u);
  EXPECT_EQ(bigint_mod_digit(&seven, 0, &rem), BIGINT_ERR_VALUE);
  // 2 and 8 share the factor 2, and 14 is a multiple of 7, so neither has an inverse. The pairs
  // cover an even and an odd modulus.
  EXPECT_EQ(bigint_inverse_mod(&two, &eight, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_inverse_mod(&fourteen, &seven, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_inverse_mod(&zero, &seven, &r), BIGINT_ERR_VALUE);  // ends
  EXPECT_EQ(bigint_inverse_mod(&zero, &eight, &r), BIGINT_ERR_VALUE);
  big neg7("-7");
  EXPECT_EQ(bigint_inverse_mod(&two, &neg7, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_root(&minus4, 2, &r), BIGINT_ERR_VALUE);
  uint32_t rho = 0;
  // Montgomery reduction needs an odd modulus, because an even one has no inverse modulo 2^31.
  EXPECT_EQ(montgomery_setup(&eight, &rho), BIGINT_ERR_VALUE);
  big one("1");
  EXPECT_EQ(montgomery_setup(&one, &rho), BIGINT_OK);
  // rho is -1/p mod 2^31, which for p = 1 is 2^31 - 1.
  EXPECT_EQ(rho, 0x7FFFFFFFu);
  EXPECT_EQ(bigint_pow_mod(&two, &two, &zero, &r), BIGINT_ERR_VALUE);
  // 1 and 65 lie just outside the accepted radix range of 2 to 64.
  EXPECT_EQ(bigint_from_text(&r, "1", 1), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_from_text(&r, "1", 65), BIGINT_ERR_VALUE);
}

// Values past the 512 digits are refused, never written past the array.
TEST(Bigint, CapacityIsChecked) {
  big a, r;
  // 2^9300 takes 301 digits. Its square, and the same number shifted by 9300 bits, would need 601.
  ASSERT_EQ(bigint_power_of_two(&a, 31 * 300), BIGINT_OK);
  EXPECT_EQ(bigint_mul(&a, &a, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_square(&a, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_shift_bits_left(&a, 31 * 300, &r), BIGINT_ERR_VALUE);
  big top;
  // Sets the highest bit of digit 511, the last one there is. The number itself fits, but doubling
  // it in any way needs a 513th digit.
  ASSERT_EQ(bigint_power_of_two(&top, 31 * 512 - 1), BIGINT_OK);
  EXPECT_EQ(bigint_add(&top, &top, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_double(&top, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_mul_digit(&top, 2, &r), BIGINT_ERR_VALUE);
  EXPECT_EQ(bigint_power_of_two(&r, 31 * 512), BIGINT_ERR_VALUE);
  // 512 digits hold 15872 bits, or 3968 hex digits. Eight more make the text too long, as do the
  // four extra bytes below.
  std::string long_hex(31 * 512 / 4 + 8, 'F');
  EXPECT_EQ(bigint_from_text(&r, long_hex.c_str(), 16), BIGINT_ERR_VALUE);
  std::string bytes(31 * 512 / 8 + 4, '\xff');
  EXPECT_EQ(bigint_from_bytes(&r, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size())),
            BIGINT_ERR_VALUE);
}

// The method thresholds: Karatsuba from 74 digits (products) and 122
// digits (squares) gives what rows give.
TEST(Bigint, KaratsubaMatchesRows) {
  // Takes sizes on both sides of each threshold, so both methods run for products and for squares.
  for (int digits : {73, 74, 121, 122, 130}) {
    big a, b, k, r;
    for (int i = 0; i < digits; ++i) {
      // The digits come from a fixed formula, so a failure repeats. The mask keeps each within 31
      // bits.
      a.digits[i] = (0x5DEECE6u * uint32_t(i + 1) + 11u) & BIGINT_MASK;
      b.digits[i] = (0x3C6EF35u * uint32_t(i + 7) + 3u) & BIGINT_MASK;
    }
    // Digits written directly do not update used, so it has to be set by hand.
    a.used = b.used = digits;
    a.sign = BIGINT_NEG;
    ASSERT_EQ(bigint_mul(&a, &b, &k), BIGINT_OK);
    ASSERT_EQ(bigint_mul_schoolbook(&a, &b, &r, 2 * digits + 1), BIGINT_OK);
    // The sign is set by hand here, since the row result is to be compared with a product of a
    // negative and a positive number.
    r.sign = BIGINT_NEG;
    EXPECT_EQ(bigint_compare(&k, &r), BIGINT_EQ) << digits;
    ASSERT_EQ(bigint_square(&a, &k), BIGINT_OK);
    ASSERT_EQ(bigint_square_schoolbook(&a, &r), BIGINT_OK);
    EXPECT_EQ(bigint_compare(&k, &r), BIGINT_EQ) << digits;
    EXPECT_EQ(k.sign, BIGINT_ZPOS);
  }
  big m3("7FFFFFFF"), two("2"), three("3"), five("5"), r;
  bigint_mul_schoolbook(&three, &five, &r, 1);
  EXPECT_EQ(hex_of(&r), "F");
  // The full product FFFFFFFE splits into 7FFFFFFE and a carry of 1. The last argument limits the
  // result to one digit.
  bigint_mul_schoolbook(&m3, &two, &r, 1);  // the carry beyond digit 0 is dropped
  EXPECT_EQ(hex_of(&r), "7FFFFFFE");
}

TEST(Bigint, ShiftsAndLowBits) {
  big a("7FFFFFFF"), c, d;
  // 40 = 31 + 9, so the value moves up one whole digit and 9 bits. The top 9 bits, 1FF, spill into
  // a third digit.
  bigint_shift_bits_left(&a, 40, &c);
  ASSERT_EQ(c.used, 3);
  EXPECT_EQ(c.digits[0], 0u);
  EXPECT_EQ(c.digits[1], 0x7FFFFE00u);
  EXPECT_EQ(c.digits[2], 0x1FFu);
  bigint_shift_bits_left(&a, 0, &c);
  EXPECT_EQ(hex_of(&c), "7FFFFFFF");

  big b("10000000005");  // 2^40 + 5
  bigint_shift_bits_right(&b, 40, &c, &d);
  EXPECT_EQ(hex_of(&c), "1");
  EXPECT_EQ(hex_of(&d), "5");
  big m7("-7");
  // The shift works on the magnitude and both parts keep the sign: -7 = -3 * 2 - 1. An arithmetic
  // shift of a machine integer would give -4.
  bigint_shift_bits_right(&m7, 1, &c, &d);
  EXPECT_EQ(hex_of(&c), "-3");
  EXPECT_EQ(hex_of(&d), "-1");
  big m3("-3");
  bigint_halve(&m3, &c);
  EXPECT_EQ(hex_of(&c), "-1");
  // 2^30 is the top bit of a digit, so doubling must carry into a second one.
  big h("40000000");
  bigint_double(&h, &c);
  EXPECT_EQ(c.used, 2);
  bigint_low_bits(&b, 31, &c);
  EXPECT_EQ(hex_of(&c), "5");
  bigint_low_bits(&b, 0, &c);
  EXPECT_EQ(hex_of(&c), "0");
  // Asking for more bits than the number has returns it unchanged.
  bigint_low_bits(&b, 2000, &c);
  EXPECT_EQ(hex_of(&c), "10000000005");
  big s("123");
  // Shifting out more digits than are used gives a proper zero instead of a negative digit count.
  bigint_shift_digits_right(&s, 5);
  EXPECT_EQ(s.used, 0);
  EXPECT_EQ(s.sign, BIGINT_ZPOS);
  // Bit 62 is bit 0 of digit 2, since 62 = 2 * 31.
  bigint_power_of_two(&s, 62);
  EXPECT_EQ(s.used, 3);
  EXPECT_EQ(s.digits[2], 1u);
}

TEST(Bigint, PowModForms) {
  // A negative base is brought into range first: (-2)^3 = -8 = 6 mod 7. A negative exponent counts
  // by its magnitude, so -D gives the same result as D.
  struct {
    const char *g, *x, *p, *expect;
  } cases[] = {
      {"4", "D", "1F1", "1BD"},  // 4^13 mod 497 = 445
      {"-2", "3", "7", "6"},
      {"5", "0", "1", "1"},
      {"0", "5", "B", "0"},
      {"4", "-D", "1F1", "1BD"},
  };
  for (const auto& c : cases) {
    big g(c.g), x(c.x), p(c.p), y;
    ASSERT_EQ(bigint_pow_mod(&g, &x, &p, &y), BIGINT_OK) << c.g;
    EXPECT_EQ(hex_of(&y), c.expect) << c.g << "^" << c.x;
  }
  // Both forms agree on an odd 5-digit modulus.
  big g("123456789ABCDEF0123"), x("FEDCBA9876543210FEDCBA9876543210"),
      p("1000000000000000000000000000000000061"), y1, y2;
  ASSERT_EQ(p.used, 5);
  ASSERT_EQ(bigint_pow_mod_barrett(&g, &x, &p, &y1), BIGINT_OK);
  ASSERT_EQ(bigint_pow_mod_montgomery(&g, &x, &p, &y2), BIGINT_OK);
  EXPECT_EQ(hex_of(&y1), hex_of(&y2));

  // The reductions on their own: x = p^2 - 1.
  big x2, mu, back, r_mod, one("1");
  ASSERT_EQ(bigint_square(&p, &x2), BIGINT_OK);
  // p^2 - 1 leaves the remainder p - 1, so the expected result is known without a division.
  ASSERT_EQ(bigint_sub(&x2, &one, &x2), BIGINT_OK);
  // Both reductions overwrite their input, so each gets its own copy.
  big xb = x2, xm = x2, pm1;
  ASSERT_EQ(bigint_sub(&p, &one, &pm1), BIGINT_OK);
  ASSERT_EQ(barrett_setup(&mu, &p), BIGINT_OK);
  ASSERT_EQ(barrett_reduce(&xb, &p, &mu), BIGINT_OK);
  EXPECT_EQ(hex_of(&xb), hex_of(&pm1));
  uint32_t rho = 0;
  ASSERT_EQ(montgomery_setup(&p, &rho), BIGINT_OK);
  // Montgomery reduction gives x / R mod p, not x mod p. Multiplying by R mod p afterwards removes
  // that factor.
  ASSERT_EQ(montgomery_reduce(&xm, &p, rho), BIGINT_OK);
  ASSERT_EQ(montgomery_normalization(&r_mod, &p), BIGINT_OK);  // R mod p
  ASSERT_EQ(bigint_mul_mod(&xm, &r_mod, &p, &back), BIGINT_OK);
  EXPECT_EQ(hex_of(&back), hex_of(&pm1));
}

TEST(Bigint, TextAndBytes) {
  // Reading stops at the first character that is not a digit, so 12x4 gives 12. Radix 16 takes
  // either letter case, but radix 36 takes capitals: ZZ is 35 * 36 + 35 = 50F, while zz stops at
  // once. In radix 64 a plus is the digit 62, not a sign.
  struct {
    const char* text;
    int radix;
    const char* hex;
  } reads[] = {{"ff", 16, "FF"}, {"FF", 16, "FF"}, {"zz", 36, "0"},  {"ZZ", 36, "50F"},
               {"12x4", 10, "C"}, {"", 10, "0"},   {"-", 10, "0"},   {"-0", 10, "0"},
               {"-1F", 16, "-1F"}, {"+", 64, "3E"}};
  for (const auto& c : reads) {
    big a;
    ASSERT_EQ(bigint_from_text(&a, c.text, c.radix), BIGINT_OK);
    EXPECT_EQ(hex_of(&a), c.hex) << c.text;
    EXPECT_TRUE(a.used > 0 || a.sign == BIGINT_ZPOS);
  }
  char buf[64];
  big v255("FF"), m31("-1F"), zero, v62("3E");
  // Zero is written as an empty string, which is why hex_of turns empty text into "0".
  bigint_to_text(&zero, buf, 16);
  EXPECT_STREQ(buf, "");
  bigint_to_text(&m31, buf, 16);
  EXPECT_STREQ(buf, "-1F");
  bigint_to_text(&v62, buf, 64);
  EXPECT_STREQ(buf, "+");
  // The size includes the terminator and any minus sign: FF needs 2 + 1, and -1F needs 2 + 1 + 1.
  // A radix out of range gives 0.
  EXPECT_EQ(bigint_text_size(&v255, 16), 3);
  EXPECT_EQ(bigint_text_size(&m31, 16), 4);
  EXPECT_EQ(bigint_text_size(&zero, 16), 1);
  EXPECT_EQ(bigint_text_size(&v255, 2), 9);
  EXPECT_EQ(bigint_text_size(&v255, 65), 0);

  const unsigned char b256[] = {1, 0}, b5[] = {0, 0, 5};
  big a;
  // Bytes are read highest first, so {1, 0} is 256. Leading zero bytes, as in the next call, add
  // no digits.
  bigint_from_bytes(&a, b256, 2);
  EXPECT_EQ(hex_of(&a), "100");
  bigint_from_bytes(&a, b5, 3);
  EXPECT_EQ(a.used, 1);
  unsigned char out[8] = {};
  big v256("100"), m256("-100"), p31("80000000");
  ASSERT_EQ(bigint_byte_size(&v256), 2);
  bigint_to_bytes(&v256, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(bigint_byte_size(&zero), 0);
  EXPECT_EQ(bigint_byte_size(&p31), 4);
  // The signed form puts one sign byte before the magnitude, 1 for negative and 0 otherwise. It is
  // therefore one byte longer than bigint_byte_size says.
  bigint_to_signed_bytes(&m256, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("\x01\x01\x00", 3));
  bigint_to_signed_bytes(&v256, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("\x00\x01\x00", 3));

  big r;
  bigint_random(&r, 2);
  EXPECT_EQ(r.used, 3);
  bigint_random(&r, 0);
  EXPECT_EQ(r.used, 0);
}

// ---------------------------------------------------------------------------
// Random cases against Python. Each line the test writes holds an
// operation, its operands and our result; the checker prints the numbers of
// the lines it disagrees with.

const char kChecker[] = R"PY(
import sys
def h(s): return int(s, 16)
bad = []
for n, line in enumerate(open(sys.argv[1])):
    f = line.split()
    op, v = f[0], [h(x) for x in f[1:]]
    if op == 'add': ok = v[0] + v[1] == v[2]
    elif op == 'sub': ok = v[0] - v[1] == v[2]
    elif op == 'mul': ok = v[0] * v[1] == v[2]
    elif op == 'sqr': ok = v[0] * v[0] == v[1]
    elif op == 'divmod':
        a, b, q, r = v
        qq = abs(a) // abs(b)
        if (a < 0) != (b < 0): qq = -qq
        ok = q == qq and r == a - b * qq
    elif op == 'mod': ok = v[0] % v[1] == v[2]
    elif op == 'powmod': ok = pow(v[0], abs(v[1]), v[2]) == v[3]
    elif op == 'gcd':
        import math
        ok = math.gcd(v[0], v[1]) == v[2]
    elif op == 'inv': ok = v[2] >= 0 and (v[0] * v[2] - 1) % v[1] == 0
    elif op == 'shl': ok = v[0] << v[1] == v[2]
    elif op == 'shr': ok = abs(v[0]) >> v[1] == abs(v[2]) and abs(v[0]) % (1 << v[1]) == abs(v[3])
    elif op == 'root':
        a, n, r = v
        ok = r ** n <= a < (r + 1) ** n
    else: ok = False
    if not ok: bad.append(str(n))
print(' '.join(bad))
)PY";

// The checker reads each operand in base 16, so shift counts and root degrees must be written in
// hex too: 10 becomes A.
std::string hex_int(int v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// Produces operands as hex text. The engine's sequence is fixed by the C++ standard, so one seed
// gives the same cases on each run as long as the order of calls stays the same.
class random_hex {
 public:
  explicit random_hex(uint64_t seed) : gen_(seed) {}
  // A value of 1 to max_bits bits, negative with probability 1/2 when signed.
  std::string value(int max_bits, bool allow_negative = true) {
    int bits = int(gen_() % uint64_t(max_bits)) + 1;
    std::string s;
    // The size is rounded up to whole hex digits: 5 bits give two digits, so a value may run up to
    // FF.
    int digits = (bits + 3) / 4;
    for (int i = 0; i < digits; ++i) s += "0123456789ABCDEF"[gen_() % 16];
    // Keeps the digit count and guarantees a nonzero value, which the divisors and moduli below
    // depend on.
    if (s[0] == '0') s[0] = '1';
    if (allow_negative && gen_() % 2) s = "-" + s;
    return s;
  }
  std::string odd(int max_bits) {
    std::string s = value(max_bits, false);
    char& last = s.back();
    static const char odd_of[] = "1133557799BBDDFF";
    // Sets the low bit of the last hex digit: 4 becomes 5, A becomes B, and odd digits stay as
    // they are.
    last = odd_of[last <= '9' ? last - '0' : last - 'A' + 10];
    return s;
  }
  uint64_t next() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

TEST(Bigint, RandomCasesAgreeWithPython) {
  random_hex rnd(20260101);
  std::ostringstream out;
  int lines = 0;
  auto emit = [&](const std::string& s) {
    out << s << "\n";
    ++lines;
  };
  // Sizes around the method thresholds: 1 digit, rows, Karatsuba at 74 and
  // 122 digits.
  const int sizes[] = {20, 62, 200, 1100, 2400, 3900, 7000};
  for (int bits : sizes) {
    for (int i = 0; i < 12; ++i) {
      big a(rnd.value(bits)), b(rnd.value(bits)), r, q;
      ASSERT_EQ(bigint_add(&a, &b, &r), BIGINT_OK);
      emit("add " + hex_of(&a) + " " + hex_of(&b) + " " + hex_of(&r));
      ASSERT_EQ(bigint_sub(&a, &b, &r), BIGINT_OK);
      emit("sub " + hex_of(&a) + " " + hex_of(&b) + " " + hex_of(&r));
      ASSERT_EQ(bigint_mul(&a, &b, &r), BIGINT_OK);
      emit("mul " + hex_of(&a) + " " + hex_of(&b) + " " + hex_of(&r));
      // This destroys a, so the squaring below draws a fresh operand.
      ASSERT_EQ(bigint_mul(&a, &b, &a), BIGINT_OK);  // result over an operand
      EXPECT_EQ(hex_of(&a), hex_of(&r));
      big a2(rnd.value(bits));
      ASSERT_EQ(bigint_square(&a2, &r), BIGINT_OK);
      emit("sqr " + hex_of(&a2) + " " + hex_of(&r));
      // A dividend of up to twice the divisor's size gives quotients of many digits.
      big num(rnd.value(2 * bits)), den(rnd.value(bits));
      ASSERT_EQ(bigint_divide(&num, &den, &q, &r), BIGINT_OK);
      emit("divmod " + hex_of(&num) + " " + hex_of(&den) + " " + hex_of(&q) + " " + hex_of(&r));
      // The modulus is kept positive, where Python's % also gives a result from 0 to the modulus
      // minus 1.
      big pos(rnd.value(bits, false));
      ASSERT_EQ(bigint_mod(&num, &pos, &r), BIGINT_OK);
      emit("mod " + hex_of(&num) + " " + hex_of(&pos) + " " + hex_of(&r));
      int sh = int(rnd.next() % 200);
      ASSERT_EQ(bigint_shift_bits_left(&num, sh, &r), BIGINT_OK);
      emit("shl " + hex_of(&num) + " " + hex_int(sh) + " " + hex_of(&r));
      big rest;
      ASSERT_EQ(bigint_shift_bits_right(&num, sh, &r, &rest), BIGINT_OK);
      emit("shr " + hex_of(&num) + " " + hex_int(sh) + " " + hex_of(&r) + " " + hex_of(&rest));
      if (bits <= 2400) {
        // Both operands are positive because Python's gcd is never negative, while bigint_gcd
        // returns a negative one for two negative operands.
        big g(rnd.value(bits, false)), h(rnd.value(bits, false));
        ASSERT_EQ(bigint_gcd(&g, &h, &r), BIGINT_OK);
        emit("gcd " + hex_of(&g) + " " + hex_of(&h) + " " + hex_of(&r));
        big m(rnd.odd(bits)), e(rnd.value(bits, false));
        // A random pair may share a factor and have no inverse. Such a pair is skipped, not
        // counted as a failure.
        if (bigint_inverse_mod(&e, &m, &r) == BIGINT_OK) emit("inv " + hex_of(&e) + " " + hex_of(&m) + " " + hex_of(&r));
        big me(rnd.value(bits, false));
        // Clearing the low bit can turn 1 into 0. Trimming then sets used to 0, and the test below
        // skips that modulus.
        me.digits[0] &= ~1u;  // even modulus
        bigint_trim(&me);
        if (me.used && bigint_inverse_mod(&m, &me, &r) == BIGINT_OK)
          emit("inv " + hex_of(&m) + " " + hex_of(&me) + " " + hex_of(&r));
      }
    }
  }
  // Exponentiation: both reductions, odd and even moduli, window sizes.
  const int mod_bits[] = {20, 124, 125, 160, 1024, 2048, 3937, 3970};
  for (int bits : mod_bits) {
    for (int i = 0; i < (bits > 2000 ? 2 : 5); ++i) {
      // Even rounds take an odd modulus and odd rounds take any positive one, so even moduli come
      // up as well.
      std::string ms = i % 2 ? rnd.value(bits, false) : rnd.odd(bits);
      big g(rnd.value(bits)), x(rnd.value(bits)), p(ms), y;
      ASSERT_EQ(bigint_pow_mod(&g, &x, &p, &y), BIGINT_OK) << bits;
      emit("powmod " + hex_of(&g) + " " + hex_of(&x) + " " + hex_of(&p) + " " + hex_of(&y));
    }
  }
  for (int i = 0; i < 10; ++i) {
    // The operand is not negative, since the degree runs from 2 to 6 and even roots of negative
    // numbers are refused.
    big a(rnd.value(600, false)), r;
    uint32_t n = uint32_t(rnd.next() % 5) + 2;
    ASSERT_EQ(bigint_root(&a, n, &r), BIGINT_OK);
    emit("root " + hex_of(&a) + " " + hex_int(int(n)) + " " + hex_of(&r));
  }

  std::string dir = ::testing::TempDir();
  // The process id keeps test programs that run at the same time from sharing files.
  std::string tag = std::to_string(getpid());
  std::string data = dir + "bigint_cases_" + tag + ".txt", script = dir + "bigint_check_" + tag + ".py";
  // Each stream is a temporary that is flushed and closed at the end of its statement, so both
  // files are complete before Python starts.
  std::ofstream(data) << out.str();
  std::ofstream(script) << kChecker;
  FILE* p = popen(("python3 " + script + " " + data).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, p);
  int rc = pclose(p);
  std::remove(script.c_str());
  // Must come before the output is judged: a checker that could not run prints no line numbers,
  // which would look like full agreement.
  ASSERT_EQ(rc, 0) << "python3 checker failed";
  // The checker ends its output with a newline even when it has nothing to report, so trailing
  // whitespace is cut before the test for empty. Its line numbers start at 0.
  std::string bad(buf, n);
  while (!bad.empty() && (bad.back() == '\n' || bad.back() == ' ')) bad.pop_back();
  EXPECT_EQ(bad, "") << "lines of " << data << " that disagree (of " << lines << ")";
  // The cases stay on disk only when they show a fault.
  if (bad.empty()) std::remove(data.c_str());
}

}  // namespace
