// SHA-1 (FIPS 180-1).

#include "crypto/digest.h"
#include "crypto/digest_ctx.h"

namespace crypto_detail {
namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void sha1_transform(uint32_t st[5], const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  }
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
  st[4] += e;
}

}  // namespace

void sha1_init(sha1_context& ctx) {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xefcdab89;
  ctx.state[2] = 0x98badcfe;
  ctx.state[3] = 0x10325476;
  ctx.state[4] = 0xc3d2e1f0;
  ctx.buf = block_state();
}

void sha1_update(sha1_context& ctx, const void* bytes, size_t n) {
  block_update(ctx.buf, ctx.state, bytes, n, sha1_transform);
}

// The bit count big-endian after the padding, then the state big-endian.
void sha1_final(sha1_context& ctx, uint8_t out[20]) {
  uint8_t count[8];
  store_be32(count, ctx.buf.count_hi);
  store_be32(count + 4, ctx.buf.count_lo);
  block_pad(ctx.buf, ctx.state, count, sha1_transform);
  for (int i = 0; i < 5; ++i) store_be32(out + 4 * i, ctx.state[i]);
}

}  // namespace crypto_detail

str sha1_digest(const str& data) {
  crypto_detail::sha1_context ctx;
  crypto_detail::sha1_init(ctx);
  crypto_detail::sha1_update(ctx, data.data(), size_t(data.length()));
  uint8_t out[20];
  crypto_detail::sha1_final(ctx, out);
  return str(reinterpret_cast<const char*>(out), 20);
}
