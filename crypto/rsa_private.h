#pragma once
// The RSA operations on the word arithmetic of crypto/montgomery: the
// private one in constant time, the public one fast.

#include "crypto/bigint.h"

struct rsa_key;

// out = x^d mod N as exactly k big-endian bytes (k the modulus length),
// for 0 <= x <= N. With the CRT (p, q, dP, dQ and q^-1 mod p, the last
// derived when the key lacks it) where the key has p and q, else with d;
// each exponentiation is Montgomery's with a fixed window, so the time
// does not depend on the key's secret numbers or the result, and the CRT
// exponents are blinded afresh each time (dP + k (p - 1), k random). A CRT result
// is checked against x with the public exponent; a wrong one (a fault) is
// computed again with d. False when the key has neither form.
bool rsa_private_block(const rsa_key& key, const bigint& x, unsigned char* out, int k);
// The same by one form only, for tests and benchmarks: false when the key
// lacks what that form needs.
bool rsa_private_block_crt(const rsa_key& key, const bigint& x, unsigned char* out, int k);
bool rsa_private_block_plain(const rsa_key& key, const bigint& x, unsigned char* out, int k);
// out = x^e mod N as exactly k bytes for 0 <= x <= N (square and
// multiply: e is public). False when N is even or over 4096 bits, or e is
// zero.
bool rsa_public_block(const rsa_key& key, const bigint& x, unsigned char* out, int k);
