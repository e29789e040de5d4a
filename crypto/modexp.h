#pragma once
// Modular exponentiation on hexadecimal text, for the public-key numbers
// the TLS handshake keeps as hex.

#include "core/str.h"
#include "crypto/bigint.h"

// result = base^exponent mod modulus as big-endian bytes without leading
// zeros (empty when the result is 0 or on failure). n is the modulus
// length in bytes (at most 512): at most 2n characters of the base and
// 2n + 2 of the modulus are read, and the whole exponent (up to 2n + 2
// characters). Texts are hex digits of either case; reading stops at the
// first other character.
str modexp_hex(str& result, const str& base, const str& exponent, const str& modulus, int n);
// The same for 512- and 1024-bit moduli.
str modexp_hex_512(str& result, const str& base, const str& exponent, const str& modulus);
str modexp_hex_1024(str& result, const str& base, const str& exponent, const str& modulus);
// The value as bytes: its upper-case hex text, a "0" in front when the
// digit count is odd, decoded (zero gives one zero byte).
str bigint_to_str(str& result, const bigint& value);
