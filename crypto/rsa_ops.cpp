// The RSA primitive and the PKCS#1 v1.5 blocks around it.

#include <cstring>

#include "core/encode.h"
#include "crypto/bigint_priv.h"
#include "crypto/rsa.h"
#include "crypto/rsa_private.h"

namespace {

constexpr int kMaxBytes = 4096;

// DigestInfo prefixes (RFC 8017, 9.2, note 1).
const unsigned char kSha1Prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                     0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
const unsigned char kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
const unsigned char kMd5Prefix[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                    0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};

int modulus_bytes(const rsa_key& key) { return bigint_byte_size(&key.N); }

// 00 01 FF... 00 payload, k bytes; empty when the payload leaves fewer than
// eight 0xFF bytes.
str type1_block(const str& payload, int k) {
  int pad = k - 3 - payload.length();
  if (pad < 8) return str();
  str block(char(0), 1);
  block.append(char(1));
  block += str(char(0xFF), pad);
  block.append(char(0));
  block += payload;
  return block;
}

str private_result(const str& block, const rsa_key& key, int pad_to) {
  unsigned char out[kMaxBytes];
  int size = sizeof out;
  if (block.empty() ||
      !rsa_modexp(reinterpret_cast<const unsigned char*>(block.data()), block.length(), out, size, 0, key)) {
    return str();
  }
  str result(reinterpret_cast<const char*>(out), size);
  if (size < pad_to) result = str(char(0), pad_to - size) + result;
  return result;
}

}  // namespace

int rsa_modexp(const unsigned char* in, int in_len, unsigned char* out, int& out_size, int public_flag,
               const rsa_key& key) {
  bool pub = public_flag != 0;
  if (!pub && key.type != RSA_KEY_PRIVATE && key.type != RSA_KEY_PRIVATE_CRT) return 0;
  if (key.N.used == 0 || in_len < 0) return 0;
  bigint x, y;
  bigint_init_multi(&x, &y, nullptr);
  if (bigint_from_bytes(&x, in, in_len) != BIGINT_OK) return 0;
  if (bigint_compare(&x, &key.N) == BIGINT_GT) return 0;
  // The word arithmetic gives k bytes; the caller gets the minimal
  // big-endian result.
  const int k = bigint_byte_size(&key.N);
  unsigned char result[kMaxBytes];
  bool done = false;
  if (!pub) {
    if (k > kMaxBytes || !rsa_private_block(key, x, result, k)) return 0;
    done = true;
  } else {
    done = k <= kMaxBytes && rsa_public_block(key, x, result, k);
  }
  if (done) {
    int skip = 0;
    while (skip < k && result[skip] == 0) ++skip;
    if (k - skip > out_size) return 0;
    memcpy(out, result + skip, size_t(k - skip));
    out_size = k - skip;
    return 1;
  }
  // A modulus the word arithmetic does not take (even, or over 4096 bits).
  if (bigint_pow_mod(&x, &key.e, &key.N, &y) != BIGINT_OK) return 0;
  int n = bigint_byte_size(&y);
  if (n > out_size) return 0;
  bigint_to_bytes(&y, out);
  out_size = n;
  return 1;
}

str rsa_sha1_sign(str& out, const str& digest, const rsa_key& key) {
  out = str();
  if (digest.length() != 20) return out;
  str payload(reinterpret_cast<const char*>(kSha1Prefix), int(sizeof kSha1Prefix));
  payload += digest;
  int k = modulus_bytes(key);
  out = private_result(type1_block(payload, k), key, k);
  return out;
}

str rsa_sign_block_type1(str& out, const str& data, const rsa_key& key) {
  out = private_result(type1_block(data, modulus_bytes(key)), key, 0);
  return out;
}

str rsa_public_op(str& out, const str& data, const rsa_key& key) {
  out = str();
  if (data.length() > 1024) return out;
  unsigned char result[kMaxBytes];
  int size = sizeof result;
  if (rsa_modexp(reinterpret_cast<const unsigned char*>(data.data()), data.length(), result, size, 1, key)) {
    out = str(reinterpret_cast<const char*>(result), size);
  }
  return out;
}

str rsa_private_op(str& out, const char* data, int length, const rsa_key& key) {
  out = str();
  if (key.type == RSA_KEY_PUBLIC || length < 0 || length > kMaxBytes) return out;
  unsigned char result[kMaxBytes];
  int size = sizeof result;
  if (rsa_modexp(reinterpret_cast<const unsigned char*>(data), length, result, size, 0, key)) {
    out = str(reinterpret_cast<const char*>(result), size);
  }
  return out;
}

str rsa_private_op_padded(str& out, const char* data, int length, const rsa_key& key) {
  out = str();
  if (key.type == RSA_KEY_PUBLIC || key.N.used == 0 || length < 0 || length > kMaxBytes) return out;
  bigint x;
  bigint_init(&x);
  if (bigint_from_bytes(&x, reinterpret_cast<const unsigned char*>(data), length) != BIGINT_OK ||
      bigint_compare(&x, &key.N) == BIGINT_GT) {
    return out;
  }
  const int k = bigint_byte_size(&key.N);
  unsigned char result[kMaxBytes];
  if (k <= kMaxBytes && rsa_private_block(key, x, result, k)) out = str(reinterpret_cast<const char*>(result), k);
  return out;
}

str rsa_public_op_buffer(str& out, const char* data, int& length, const rsa_key& key) {
  out = str();
  if (length < 0 || length > kMaxBytes) return out;
  unsigned char result[kMaxBytes];
  int size = sizeof result;
  if (rsa_modexp(reinterpret_cast<const unsigned char*>(data), length, result, size, 1, key)) {
    out = str(reinterpret_cast<const char*>(result), size);
  }
  return out;
}

bool rsa_verify_pkcs1(const str& signature, const str& digest, const char* digest_algorithm,
                      const rsa_key& key) {
  str payload;
  if (strcmp(digest_algorithm, "sha1") == 0 && digest.length() == 20) {
    payload = str(reinterpret_cast<const char*>(kSha1Prefix), int(sizeof kSha1Prefix));
  } else if (strcmp(digest_algorithm, "md5") == 0 && digest.length() == 16) {
    payload = str(reinterpret_cast<const char*>(kMd5Prefix), int(sizeof kMd5Prefix));
  } else if (strcmp(digest_algorithm, "sha256") == 0 && digest.length() == 32) {
    payload = str(reinterpret_cast<const char*>(kSha256Prefix), int(sizeof kSha256Prefix));
  } else {
    return false;
  }
  payload += digest;
  int k = modulus_bytes(key);
  if (signature.length() != k) return false;
  str expected = type1_block(payload, k);
  if (expected.empty()) return false;
  str recovered;
  rsa_public_op(recovered, signature, key);
  // The minimal result lacks the leading zero byte of the block.
  return recovered.equals(expected.substr(1), true);
}
