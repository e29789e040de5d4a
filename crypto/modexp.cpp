// Modular exponentiation on hexadecimal text.

#include "crypto/modexp.h"

#include <cstring>

#include "core/encode.h"

namespace {

// The first max_chars characters of text, terminated.
void copy_text(char* buffer, int size, const str& text, int max_chars) {
  // Zeroing the whole buffer supplies the terminator, and the clamp to size - 1 below keeps the
  // last byte zero. Longer text loses its trailing characters, not its leading ones.
  memset(buffer, 0, size_t(size));
  int n = text.length() < max_chars ? text.length() : max_chars;
  if (n > size - 1) n = size - 1;
  if (n > 0) memcpy(buffer, text.data(), size_t(n));
}

str pow_hex(const str& base, const str& exponent, const str& modulus, int base_chars, int exp_chars,
            int mod_chars) {
  // Room for the largest case, n = 512: 2 x 512 + 2 = 1026 characters and the terminator.
  char b[1027], e[1027], m[1027];
  copy_text(b, sizeof b, base, base_chars);
  copy_text(e, sizeof e, exponent, exp_chars);
  copy_text(m, sizeof m, modulus, mod_chars);
  bigint A, B, C, D;
  bigint_init_multi(&A, &B, &C, &D, nullptr);
  // The checks short-circuit, so bigint_pow_mod runs only once all three texts have parsed.
  if (bigint_from_text(&A, b, 16) != BIGINT_OK || bigint_from_text(&B, e, 16) != BIGINT_OK ||
      bigint_from_text(&C, m, 16) != BIGINT_OK || bigint_pow_mod(&A, &B, &C, &D) != BIGINT_OK) {
    return str();
  }
  int len = bigint_byte_size(&D);
  if (len == 0) return str();
  unsigned char out[1024];
  bigint_to_bytes(&D, out);
  return str(reinterpret_cast<const char*>(out), len);
}

}  // namespace

str modexp_hex(str& result, const str& base, const str& exponent, const str& modulus, int n) {
  // A larger n would ask for more characters than the buffers in pow_hex hold.
  if (n < 1 || n > 512) {
    result = str();
    return result;
  }
  // The whole exponent is used: a Diffie-Hellman private value must not be
  // cut to its first digits.
  result = pow_hex(base, exponent, modulus, 2 * n, 2 * n + 2, 2 * n + 2);
  return result;
}

// The limits are those of n = 64: 2 x 64 = 128 and 130. The result is assigned only after pow_hex
// returns, so it may be the same object as an input.
str modexp_hex_512(str& result, const str& base, const str& exponent, const str& modulus) {
  result = pow_hex(base, exponent, modulus, 128, 130, 130);
  return result;
}

str modexp_hex_1024(str& result, const str& base, const str& exponent, const str& modulus) {
  result = pow_hex(base, exponent, modulus, 256, 258, 258);
  return result;
}

str bigint_to_str(str& result, const bigint& value) {
  int size = bigint_text_size(&value, 16);
  char text[BIGINT_MAX_DIGITS * 31 / 4 + 8];
  text[0] = 0;
  if (size > 0 && size <= int(sizeof text)) bigint_to_text(&value, text, 16);
  str hex(text);
  if (hex.empty()) hex = str("00");
  // hex_decode needs whole pairs: 0x123 becomes "0123", then bytes 01 23.
  if (hex.length() % 2 == 1) hex = str("0") + hex;
  result = hex_decode(hex);
  return result;
}
