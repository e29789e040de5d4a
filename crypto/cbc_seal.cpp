// HMAC-SHA1 then AES-CBC over a TLS record body in one pass.

#include "crypto/cbc_seal.h"

#include <cstring>

#include "crypto/digest_ctx.h"

using namespace crypto_detail;

namespace {

constexpr int kBlock = 64;  // SHA-1 block
constexpr int kMac = 20;
// The hash and the cipher take turns by this many bytes: small enough that
// both stay in flight in the processor at once.
constexpr int kStep = 64;

}  // namespace

int hmac_sha1_aes_cbc_seal(const str& mac_key, const str& head, uint8_t* body, int n, const aes_context& ctx,
                           uint8_t iv[16]) {
  uint8_t k[kBlock] = {};
  if (mac_key.length() > kBlock) {
    sha1_context h;
    sha1_init(h);
    sha1_update(h, mac_key.data(), size_t(mac_key.length()));
    sha1_final(h, k);
  } else if (!mac_key.empty()) {
    memcpy(k, mac_key.data(), size_t(mac_key.length()));
  }
  uint8_t pad[kBlock];
  for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x36);
  sha1_context inner;
  sha1_init(inner);
  sha1_update(inner, pad, kBlock);
  sha1_update(inner, head.data(), size_t(head.length()));
  // The whole cipher blocks of the fragment, hashed and then encrypted a
  // step at a time.
  const int whole = n / 16 * 16;
  for (int off = 0; off < whole; off += kStep) {
    const int len = whole - off < kStep ? whole - off : kStep;
    sha1_update(inner, body + off, size_t(len));
    aes_cbc_encrypt(ctx, iv, body + off, len);
  }
  sha1_update(inner, body + whole, size_t(n - whole));
  uint8_t digest[kMac];
  sha1_final(inner, digest);
  for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x5c);
  sha1_context outer;
  sha1_init(outer);
  sha1_update(outer, pad, kBlock);
  sha1_update(outer, digest, kMac);
  sha1_final(outer, body + n);
  const int total = n + kMac;
  const int padding = 16 - 1 - total % 16;
  memset(body + total, padding, size_t(padding + 1));
  const int length = total + padding + 1;
  aes_cbc_encrypt(ctx, iv, body + whole, length - whole);
  return length;
}
