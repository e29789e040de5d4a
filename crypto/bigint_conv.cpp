// Big numbers to and from text in radix 2 to 64, big-endian bytes and
// random values.

#include <cstring>

#include "core/random.h"
#include "crypto/bigint_priv.h"

namespace {

// A symbol's index is its value, so 'A' is 10, 'a' is 36 and '/' is 63. This differs from the
// Base64 order, where 'A' is 0.
const char kRadixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

int digit_value(char ch, int radix) {
  if (radix < 36 && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  const char* p = ch != 0 ? strchr(kRadixAlphabet, ch) : nullptr;
  // An unknown character yields 64, which is not below any accepted radix and therefore ends
  // parsing in bigint_from_text.
  return p ? int(p - kRadixAlphabet) : 64;
}

// One random 31-bit digit from the system's CSPRNG.
uint32_t random_digit() {
  uint32_t v = 0;
  random_fill(&v, sizeof v);
  return v & BIGINT_MASK;
}

}  // namespace

// Builds the value as a = a * radix + v, so "1F" in radix 16 goes 1, then 31. Parsing stops at the
// first character that is no digit of the radix and still reports success; text without digits
// gives zero.
int bigint_from_text(bigint* a, const char* text, int radix) {
  if (radix < 2 || radix > 64) return BIGINT_ERR_VALUE;
  bool neg = false;
  if (*text == '-') {
    neg = true;
    ++text;
  }
  bigint_set_zero(a);
  for (; *text != 0; ++text) {
    int v = digit_value(*text, radix);
    if (v >= radix) break;
    BI_TRY(bigint_mul_digit(a, uint32_t(radix), a));
    BI_TRY(bigint_add_digit(a, uint32_t(v), a));
  }
  // The sign is applied last so the loop adds to a positive value, and "-0" comes out as plain
  // zero.
  a->sign = neg && a->used > 0 ? BIGINT_NEG : BIGINT_ZPOS;
  return BIGINT_OK;
}

// The caller's buffer must hold bigint_text_size characters, terminator included. Division works
// on a copy, leaving a unchanged.
int bigint_to_text(const bigint* a, char* buffer, int radix) {
  if (radix < 2 || radix > 64) return BIGINT_ERR_VALUE;
  bigint_temp t(a->used);
  BI_TRY(bigint_copy(a, &t));
  char* p = buffer;
  if (t.sign == BIGINT_NEG) {
    *p++ = '-';
    t.sign = BIGINT_ZPOS;
  }
  char* digits = p;
  while (t.used > 0) {
    uint32_t r = 0;
    BI_TRY(bigint_divide_digit(&t, uint32_t(radix), &t, &r));
    *p++ = kRadixAlphabet[r];
  }
  // Remainders arrive lowest digit first: 26 in radix 16 produces "A1", reversed to "1A". Reversal
  // starts after any minus sign.
  reverse_bytes(reinterpret_cast<unsigned char*>(digits), int(p - digits));
  *p = 0;
  return BIGINT_OK;
}

// Counts terminator and minus sign too, and returns 0 for a bad radix or a failed step. Zero needs
// just the terminator, as bigint_to_text writes no digits for it.
int bigint_text_size(const bigint* a, int radix) {
  if (radix < 2 || radix > 64) return 0;
  if (a->used == 0) return 1;
  int extra = a->sign == BIGINT_NEG ? 1 : 0;
  if (radix == 2) return bigint_bit_length(a) + 1 + extra;
  bigint_temp t(a->used);
  if (bigint_copy(a, &t) != BIGINT_OK) return 0;
  t.sign = BIGINT_ZPOS;
  int count = 0;
  while (t.used > 0) {
    if (bigint_divide_digit(&t, uint32_t(radix), &t, nullptr) != BIGINT_OK) return 0;
    ++count;
  }
  return count + 1 + extra;
}

int bigint_from_bytes(bigint* a, const unsigned char* bytes, int len) {
  bigint_set_zero(a);
  if (len <= 0) return BIGINT_OK;
  // Skip leading zeros, then check the room the rest needs.
  while (len > 0 && *bytes == 0) {
    ++bytes;
    --len;
  }
  if ((long(len) * 8 + BIGINT_DIGIT_BITS - 1) / BIGINT_DIGIT_BITS > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  int ndigits = (len * 8 + BIGINT_DIGIT_BITS - 1) / BIGINT_DIGIT_BITS;
  BI_TRY(bigint_reserve(a, ndigits));
  // Least significant byte first into 31-bit digits.
  uint64_t acc = 0;
  int bits = 0, d = 0;
  for (int i = len - 1; i >= 0; --i) {
    // At most 30 bits are pending here, so the accumulator never holds more than 38. Four bytes
    // give one full digit and one leftover bit, which the line after the loop stores.
    acc |= uint64_t(bytes[i]) << bits;
    bits += 8;
    if (bits >= BIGINT_DIGIT_BITS) {
      a->digits[d++] = uint32_t(acc) & BIGINT_MASK;
      acc >>= BIGINT_DIGIT_BITS;
      bits -= BIGINT_DIGIT_BITS;
    }
  }
  if (bits > 0) a->digits[d++] = uint32_t(acc);
  a->used = d;
  bigint_trim(a);
  return BIGINT_OK;
}

// The first byte is a sign flag, nonzero for negative, and the rest is the magnitude, not two's
// complement: {1, 5} is -5. A flagged zero becomes positive.
int bigint_from_signed_bytes(bigint* a, const unsigned char* bytes, int len) {
  if (len <= 0) {
    bigint_set_zero(a);
    return BIGINT_OK;
  }
  BI_TRY(bigint_from_bytes(a, bytes + 1, len - 1));
  a->sign = bytes[0] != 0 && a->used > 0 ? BIGINT_NEG : BIGINT_ZPOS;
  return BIGINT_OK;
}

// Zero takes 0 bytes here, so its signed form is the sign byte alone.
int bigint_byte_size(const bigint* a) { return (bigint_bit_length(a) + 7) / 8; }
int bigint_signed_byte_size(const bigint* a) { return bigint_byte_size(a) + 1; }

int bigint_to_bytes(const bigint* a, unsigned char* buffer) {
  return bigint_to_bytes_padded(a, buffer, bigint_byte_size(a));
}

// Writes the magnitude right-aligned behind zero bytes and ignores the sign; 0x1FF with len 4
// gives 00 00 01 FF. A len that is too small fails before anything is written.
int bigint_to_bytes_padded(const bigint* a, unsigned char* buffer, int len) {
  int n = bigint_byte_size(a);
  if (len < n) return BIGINT_ERR_VALUE;
  memset(buffer, 0, size_t(len - n));
  unsigned char* out = buffer + len;  // written from the end
  uint64_t acc = 0;
  int bits = 0, d = 0;
  for (int i = 0; i < n; ++i) {
    // Refills when less than a byte is pending. Past the last digit only the count grows, so the
    // final bits are padded with zeros.
    if (bits < 8) {
      if (d < a->used) acc |= uint64_t(a->digits[d++]) << bits;
      bits += BIGINT_DIGIT_BITS;
    }
    *--out = uint8_t(acc);
    acc >>= 8;
    bits -= 8;
  }
  return BIGINT_OK;
}

int bigint_to_signed_bytes(const bigint* a, unsigned char* buffer) {
  buffer[0] = a->sign == BIGINT_NEG ? 1 : 0;
  return bigint_to_bytes(a, buffer + 1);
}

// The value has n + 1 digits. The top one is redrawn until nonzero, so used is exact without a
// trim.
int bigint_random(bigint* a, int n) {
  bigint_set_zero(a);
  if (n <= 0) return BIGINT_OK;
  if (n + 1 > BIGINT_MAX_DIGITS) return BIGINT_ERR_VALUE;
  BI_TRY(bigint_reserve(a, n + 1));
  uint32_t top = 0;
  while (top == 0) top = random_digit();
  a->digits[n] = top;
  for (int i = 0; i < n; ++i) a->digits[i] = random_digit();
  a->used = n + 1;
  return BIGINT_OK;
}

// Returns 1 on success and 0 on failure, not a BIGINT_ code. The top digit may be zero here, hence
// the trim.
int bigint_random_seeded(bigint* a, int n) {
  bigint_set_zero(a);
  if (n <= 0) return 1;
  if (n > BIGINT_MAX_DIGITS || bigint_reserve(a, n) != BIGINT_OK) return 0;
  for (int i = 0; i < n; ++i) a->digits[i] = random_digit();
  a->used = n;
  bigint_trim(a);
  return 1;
}

void reverse_bytes(unsigned char* p, int len) {
  for (int i = 0, j = len - 1; i < j; ++i, --j) {
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}
