#pragma once
// RSA keys, key generation, the RSA primitive and PKCS#1 v1.5 blocks.
// Functions return 1 on success and 0 on failure unless they give a str,
// which is then empty on failure. Nothing here logs.

#include "core/str.h"
#include "crypto/bigint.h"

constexpr int RSA_KEY_PRIVATE = 0;      // private key used with d
constexpr int RSA_KEY_PUBLIC = 1;
constexpr int RSA_KEY_PRIVATE_CRT = 2;  // private key used with the CRT values

struct rsa_key {
  int type;
  bigint e;
  bigint d;
  bigint N;
  bigint qP;  // q * (q^-1 mod p) mod N
  bigint pQ;  // p * (p^-1 mod q) mod N
  bigint dP;  // d mod (p - 1)
  bigint dQ;  // d mod (q - 1)
  bigint p;
  bigint q;
  bigint qInv;  // q^-1 mod p; derived from qP where a key lacks it
};

// The first 256 primes, 2 to 1619.
extern const uint32_t SMALL_PRIMES[256];

// A new private key with CRT values and a modulus of 8 x size bits, from
// two distinct full-entropy primes of the system's CSPRNG. Refused unless
// 128 <= size <= 512 and e is odd and at least 3. lead_byte is accepted
// for the callers' sake and not used.
int rsa_generate_key(int lead_byte, int size, long e, rsa_key& key);
// A prime at or above a random candidate: byte lead (when not 0), then
// length random bytes (top bit set), the low bit (two bits, for a negative
// length: a prime = 3 mod 4) set. Refused unless 2 <= |length| <= 256.
int prime_from_random(bigint& N, int length, int lead_byte);
// Advances N to the next number that passes the sieve of SMALL_PRIMES and
// eight Miller-Rabin rounds; step 2 or 4.
int prime_search_up(bigint& N, int step);
int prime_test(const bigint& N, int& is_prime);
// A private CRT key from hex e, p and q.
int rsa_key_from_primes(const str& e, const str& p, const str& q, rsa_key& key);
// e and N from hex; the other numbers zero; the type is left as it was.
int rsa_public_key_from_hex(const str& e, const str& N, rsa_key& key);
// N and d as a zero byte followed by their big-endian magnitude; e, p and q
// as their magnitude.
int rsa_key_components(const rsa_key& key, str& N, str& e, str& d, str& p, str& q);
void rsa_key_clear(rsa_key& key);
// Key blob: 82 00 00 00, the blob type, then length-prefixed numbers.
int rsa_key_export(unsigned char* buffer, int& size, int blob_type, const rsa_key& key);
int rsa_key_import(const unsigned char* buffer, int size, rsa_key& key);

// The RSA primitive on big-endian bytes: public (flag non-zero) or
// private. Fails for an input above N, a public key asked for a private
// operation, or an output larger than out_size. The private operation
// runs in constant time (fixed-window Montgomery exponentiation) with the
// CRT values where the key has p and q, whatever its type, else with d;
// a CRT result is checked with the public exponent before it is given
// out (a faulty one is computed again with d, or refused).
int rsa_modexp(const unsigned char* in, int in_len, unsigned char* out, int& out_size, int public_flag,
               const rsa_key& key);
// PKCS#1 v1.5 signature of a 20-byte SHA-1 digest (with its DigestInfo),
// as many bytes as the modulus.
str rsa_sha1_sign(str& out, const str& digest, const rsa_key& key);
// The private operation on a type-1 block around the data (no DigestInfo);
// the minimal result.
str rsa_sign_block_type1(str& out, const str& data, const rsa_key& key);
// The public operation; the minimal big-endian result.
str rsa_public_op(str& out, const str& data, const rsa_key& key);
str rsa_private_op(str& out, const char* data, int length, const rsa_key& key);
// The private operation with the result as many bytes as the modulus,
// leading zeros kept (nothing about the result steers the work); empty
// when refused.
str rsa_private_op_padded(str& out, const char* data, int length, const rsa_key& key);
str rsa_public_op_buffer(str& out, const char* data, int& length, const rsa_key& key);

// Triple-length padding of n data bytes (1 <= n <= 512) into 3n bytes.
// Signature form: 0xFF x n, data, 0xFF x n. Encryption form: 0xFF, n - 1
// random filler bytes, data, n - 1 filler bytes, 0xFF. Padding needs an
// output of at least 3n bytes, removal one of at least n bytes; removing
// the signature form checks the 0xFF thirds, the encryption form is taken
// unchecked. Each returns the bytes written, 0 on refusal.
int rsa_triple_pad_signature(const unsigned char* data, int n, unsigned char* out, int out_size);
int rsa_triple_unpad_signature(const unsigned char* padded, int length, unsigned char* out, int out_size);
int rsa_triple_pad_encryption(const unsigned char* data, int n, unsigned char* out, int out_size);
int rsa_triple_unpad_encryption(const unsigned char* padded, int length, unsigned char* out, int out_size);
// The signature blob of a digest of 16 to 512 bytes: 82 00 00 02 (the key
// blob header with subsection 2), a 4-byte big-endian length, then the
// private-key result of the signature padding, as many bytes as the
// modulus. Empty on failure (a public key, a padded digest not below N).
str rsa_sign_triple(str& out, const str& digest, const rsa_key& key);
// valid = 1 (and the result 1) when the blob's header and length hold and
// the public-key result, unpadded, equals the digest; 0 otherwise.
int rsa_verify_triple(const str& blob, const str& digest, int& valid, const rsa_key& key);

// Checks a PKCS#1 v1.5 signature: the public-key result must be exactly
// the type-1 block of the modulus length around the DigestInfo of the
// digest. digest_algorithm is "md5", "sha1" or "sha256".
bool rsa_verify_pkcs1(const str& signature, const str& digest, const char* digest_algorithm,
                      const rsa_key& key);
