// HMAC (RFC 2104) over MD5 and SHA-1, and P_hash (RFC 2246, 5).

#include <cstring>

#include "crypto/digest_ctx.h"
#include "crypto/hmac.h"

using namespace crypto_detail;

namespace {

struct md5_hash {
  static constexpr size_t kSize = 16;
  md5_context ctx;
  void init() { md5_init(ctx); }
  void update(const void* p, size_t n) { md5_update(ctx, p, n); }
  void final(uint8_t* out) { md5_final(ctx, out); }
};

struct sha1_hash {
  static constexpr size_t kSize = 20;
  sha1_context ctx;
  void init() { sha1_init(ctx); }
  void update(const void* p, size_t n) { sha1_update(ctx, p, n); }
  void final(uint8_t* out) { sha1_final(ctx, out); }
};

// HMAC of the concatenation of up to two data parts, so P_hash need not
// join A(i) and the seed first.
template <typename Hash>
void hmac(const str& key, const void* d1, size_t n1, const void* d2, size_t n2, uint8_t* out) {
  constexpr size_t kBlock = 64;
  uint8_t k[kBlock] = {};
  Hash h;
  if (size_t(key.length()) > kBlock) {
    h.init();
    h.update(key.data(), size_t(key.length()));
    h.final(k);
  } else if (!key.empty()) {
    memcpy(k, key.data(), size_t(key.length()));
  }
  uint8_t pad[kBlock];
  for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x36;
  uint8_t inner[Hash::kSize];
  h.init();
  h.update(pad, kBlock);
  h.update(d1, n1);
  h.update(d2, n2);
  h.final(inner);
  for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x5c;
  h.init();
  h.update(pad, kBlock);
  h.update(inner, Hash::kSize);
  h.final(out);
}

template <typename Hash>
str hmac_str(const str& key, const str& data) {
  uint8_t out[Hash::kSize];
  hmac<Hash>(key, data.data(), size_t(data.length()), nullptr, 0, out);
  return str(reinterpret_cast<const char*>(out), int(Hash::kSize));
}

template <typename Hash>
str hmac_str2(const str& key, const str& head, const str& data) {
  uint8_t out[Hash::kSize];
  hmac<Hash>(key, head.data(), size_t(head.length()), data.data(), size_t(data.length()), out);
  return str(reinterpret_cast<const char*>(out), int(Hash::kSize));
}

template <typename Hash>
str p_hash(const str& secret, const str& seed, int length) {
  const char* s = seed.data();
  size_t sn = size_t(seed.length());
  uint8_t a[Hash::kSize];
  hmac<Hash>(secret, s, sn, nullptr, 0, a);  // A(1)
  str out;
  uint8_t block[Hash::kSize];
  while (out.length() < length) {
    hmac<Hash>(secret, a, Hash::kSize, s, sn, block);
    out.append(reinterpret_cast<const char*>(block), int(Hash::kSize));
    hmac<Hash>(secret, a, Hash::kSize, nullptr, 0, a);  // A(i+1)
  }
  return out;
}

}  // namespace

str hmac_md5(const str& key, const str& data) { return hmac_str<md5_hash>(key, data); }
str hmac_sha1(const str& key, const str& data) { return hmac_str<sha1_hash>(key, data); }
str hmac_md5(const str& key, const str& head, const str& data) { return hmac_str2<md5_hash>(key, head, data); }
str hmac_sha1(const str& key, const str& head, const str& data) { return hmac_str2<sha1_hash>(key, head, data); }
str p_md5(const str& secret, const str& seed, int length) { return p_hash<md5_hash>(secret, seed, length); }
str p_sha1(const str& secret, const str& seed, int length) { return p_hash<sha1_hash>(secret, seed, length); }
