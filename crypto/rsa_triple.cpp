// The triple-length RSA padding and its signature blob.

#include <cstring>

#include "core/random.h"
#include "crypto/bigint_priv.h"
#include "crypto/rsa.h"

namespace {

// Callers may rely on a padded block never exceeding 3 * 512 = 1536 bytes, which is the size of
// the block buffer in rsa_sign_triple.
constexpr int kMaxData = 512;
constexpr int kMaxBytes = 4096;
constexpr unsigned char kBlobHeader[4] = {0x82, 0x00, 0x00, 0x02};

// Refusing 0 keeps the n - 1 filler lengths of the encryption padding from going negative, and the
// upper bound keeps 3 * n far from overflow.
bool data_length_ok(int n) { return n >= 1 && n <= kMaxData; }

}  // namespace

// For n = 20 the result is 20 bytes of 0xFF, the data, then 20 more of 0xFF. The first third is
// filled before data is read, so data must not overlap the first n bytes of out. Returns 0 with
// out untouched when a length does not fit.
int rsa_triple_pad_signature(const unsigned char* data, int n, unsigned char* out, int out_size) {
  if (!data_length_ok(n) || out_size < 3 * n) return 0;
  memset(out, 0xFF, size_t(n));
  memmove(out + n, data, size_t(n));
  memset(out + 2 * n, 0xFF, size_t(n));
  return 3 * n;
}

int rsa_triple_unpad_signature(const unsigned char* padded, int length, unsigned char* out, int out_size) {
  if (length <= 0 || length % 3 != 0) return 0;
  const int n = length / 3;
  if (!data_length_ok(n) || out_size < n) return 0;
  for (int i = 0; i < n; ++i) {
    // Both outer thirds are compared in one pass: with length 60, index 0 looks at bytes 0 and 40.
    if (padded[i] != 0xFF || padded[2 * n + i] != 0xFF) return 0;
  }
  memmove(out, padded + n, size_t(n));
  return n;
}

int rsa_triple_pad_encryption(const unsigned char* data, int n, unsigned char* out, int out_size) {
  if (!data_length_ok(n) || out_size < 3 * n) return 0;
  // The copy lets data lie inside out, since the filler is written before the middle third.
  unsigned char middle[kMaxData];
  memcpy(middle, data, size_t(n));
  out[0] = 0xFF;
  random_fill(out + 1, size_t(n - 1));
  memcpy(out + n, middle, size_t(n));
  // With n = 16 the filler covers bytes 1 to 15 and 32 to 46, leaving bytes 0 and 47 for the fixed
  // 0xFF. With n = 1 there is no filler at all.
  random_fill(out + 2 * n, size_t(n - 1));
  out[3 * n - 1] = 0xFF;
  return 3 * n;
}

// The filler is random, so only the length decides the result here; the outer thirds are dropped
// unread.
int rsa_triple_unpad_encryption(const unsigned char* padded, int length, unsigned char* out, int out_size) {
  if (length <= 0 || length % 3 != 0) return 0;
  const int n = length / 3;
  if (!data_length_ok(n) || out_size < n) return 0;
  memmove(out, padded + n, size_t(n));
  return n;
}

str rsa_sign_triple(str& out, const str& digest, const rsa_key& key) {
  out = str();
  if (digest.length() < 16 || digest.length() > kMaxData) return out;
  unsigned char block[3 * kMaxData];
  const int n = rsa_triple_pad_signature(reinterpret_cast<const unsigned char*>(digest.data()), digest.length(), block,
                                         int(sizeof block));
  unsigned char result[kMaxBytes];
  // Goes in as the room in result and comes back as the number of bytes written.
  int size = sizeof result;
  if (n == 0 || !rsa_modexp(block, n, result, size, 0, key)) return out;
  const int k = bigint_byte_size(&key.N);
  // The signature is as long as the modulus, so a shorter result gets leading zeros: k = 256 and
  // size = 254 give two.
  str signature(char(0), k - size);
  signature.append(reinterpret_cast<const char*>(result), size);
  out = str(reinterpret_cast<const char*>(kBlobHeader), 4);
  const unsigned len = unsigned(signature.length());
  // The length follows the header big-endian; 256 is written as 00 00 01 00.
  out.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
  out += signature;
  return out;
}

int rsa_verify_triple(const str& blob, const str& digest, int& valid, const rsa_key& key) {
  valid = 0;
  if (blob.length() < 8) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(blob.data());
  // The first two bytes are read little-endian, so the header written by rsa_sign_triple gives
  // 0x82; smaller values pass too.
  if ((b[0] | (b[1] << 8)) > 0x82 || b[2] != 0 || b[3] != 2) return 0;
  const unsigned len = (unsigned(b[4]) << 24) | (unsigned(b[5]) << 16) | (unsigned(b[6]) << 8) | b[7];
  // The stated length must account for the whole blob, so a trailing byte is refused.
  if (len == 0 || len != unsigned(blob.length() - 8) || len > unsigned(kMaxBytes)) return 0;
  unsigned char result[kMaxBytes];
  int size = sizeof result;
  if (!rsa_modexp(b + 8, int(len), result, size, 1, key)) return 0;
  unsigned char middle[kMaxData];
  const int n = rsa_triple_unpad_signature(result, size, middle, int(sizeof middle));
  // The lengths are compared first, so memcmp stays within both buffers.
  if (n == 0 || n != digest.length() || memcmp(middle, digest.data(), size_t(n)) != 0) return 0;
  valid = 1;
  return 1;
}
