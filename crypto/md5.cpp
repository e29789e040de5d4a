// MD5 (RFC 1321) and MD4 (RFC 1320).

#include "core/encode.h"
#include "crypto/digest.h"
#include "crypto/digest_ctx.h"

namespace crypto_detail {
namespace {

// Computes MD5 and MD4 over one shared path: both start from the same four state words, collect
// input through block_update and end in finish, and only the transform passed along differs. A
// context goes through init, then updates, then final, and must stay with one algorithm's
// functions, because the transform is chosen at each call. The one-pass functions at the end run
// that same sequence on a local context.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembling by shifts gives the same word on any host byte order and needs no alignment: bytes 78
// 56 34 12 give 0x12345678. Each byte is widened first, since shifting a promoted int left by 24
// could reach its sign bit.
inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// RFC 1321, 3.4.
void md5_transform(uint32_t st[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];

// A step replaces only its first variable. The calls rotate the argument order (a, d, c, b)
// instead of moving values, so four steps renew all four words, each step using the previous
// result; they cannot be reordered. The shifts stay within 4 to 23, as rotl by 0 would shift right
// by 32, which is undefined.
#define MD5_STEP(f, a, b, c, d, k, s, t) a = b + rotl(a + f(b, c, d) + x[k] + t, s)
// Bitwise choice: c where b has a 1, d elsewhere. With b = 1100, c = 1010, d = 0110 the result is
// 1010.
#define F(b, c, d) (((b) & (c)) | (~(b) & (d)))
// The same choice with d as the selector: b where d has a 1, c elsewhere.
#define G(b, c, d) (((b) & (d)) | ((c) & ~(d)))
#define H(b, c, d) ((b) ^ (c) ^ (d))
#define I(b, c, d) ((c) ^ ((b) | ~(d)))
  MD5_STEP(F, a, b, c, d, 0, 7, 0xd76aa478);
  MD5_STEP(F, d, a, b, c, 1, 12, 0xe8c7b756);
  MD5_STEP(F, c, d, a, b, 2, 17, 0x242070db);
  MD5_STEP(F, b, c, d, a, 3, 22, 0xc1bdceee);
  MD5_STEP(F, a, b, c, d, 4, 7, 0xf57c0faf);
  MD5_STEP(F, d, a, b, c, 5, 12, 0x4787c62a);
  MD5_STEP(F, c, d, a, b, 6, 17, 0xa8304613);
  MD5_STEP(F, b, c, d, a, 7, 22, 0xfd469501);
  MD5_STEP(F, a, b, c, d, 8, 7, 0x698098d8);
  MD5_STEP(F, d, a, b, c, 9, 12, 0x8b44f7af);
  MD5_STEP(F, c, d, a, b, 10, 17, 0xffff5bb1);
  MD5_STEP(F, b, c, d, a, 11, 22, 0x895cd7be);
  MD5_STEP(F, a, b, c, d, 12, 7, 0x6b901122);
  MD5_STEP(F, d, a, b, c, 13, 12, 0xfd987193);
  MD5_STEP(F, c, d, a, b, 14, 17, 0xa679438e);
  MD5_STEP(F, b, c, d, a, 15, 22, 0x49b40821);

  // Word indexes now start at 1 and advance by 5 modulo 16: 1, 6, 11, 0, 5 and so on, so each word
  // is again used once.
  MD5_STEP(G, a, b, c, d, 1, 5, 0xf61e2562);
  MD5_STEP(G, d, a, b, c, 6, 9, 0xc040b340);
  MD5_STEP(G, c, d, a, b, 11, 14, 0x265e5a51);
  MD5_STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa);
  MD5_STEP(G, a, b, c, d, 5, 5, 0xd62f105d);
  MD5_STEP(G, d, a, b, c, 10, 9, 0x02441453);
  MD5_STEP(G, c, d, a, b, 15, 14, 0xd8a1e681);
  MD5_STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8);
  MD5_STEP(G, a, b, c, d, 9, 5, 0x21e1cde6);
  MD5_STEP(G, d, a, b, c, 14, 9, 0xc33707d6);
  MD5_STEP(G, c, d, a, b, 3, 14, 0xf4d50d87);
  MD5_STEP(G, b, c, d, a, 8, 20, 0x455a14ed);
  MD5_STEP(G, a, b, c, d, 13, 5, 0xa9e3e905);
  MD5_STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8);
  MD5_STEP(G, c, d, a, b, 7, 14, 0x676f02d9);
  MD5_STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a);

  // Start 5, advance by 3 modulo 16: 5, 8, 11, 14, 1.
  MD5_STEP(H, a, b, c, d, 5, 4, 0xfffa3942);
  MD5_STEP(H, d, a, b, c, 8, 11, 0x8771f681);
  MD5_STEP(H, c, d, a, b, 11, 16, 0x6d9d6122);
  MD5_STEP(H, b, c, d, a, 14, 23, 0xfde5380c);
  MD5_STEP(H, a, b, c, d, 1, 4, 0xa4beea44);
  MD5_STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9);
  MD5_STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60);
  MD5_STEP(H, b, c, d, a, 10, 23, 0xbebfbc70);
  MD5_STEP(H, a, b, c, d, 13, 4, 0x289b7ec6);
  MD5_STEP(H, d, a, b, c, 0, 11, 0xeaa127fa);
  MD5_STEP(H, c, d, a, b, 3, 16, 0xd4ef3085);
  MD5_STEP(H, b, c, d, a, 6, 23, 0x04881d05);
  MD5_STEP(H, a, b, c, d, 9, 4, 0xd9d4d039);
  MD5_STEP(H, d, a, b, c, 12, 11, 0xe6db99e5);
  MD5_STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8);
  MD5_STEP(H, b, c, d, a, 2, 23, 0xc4ac5665);

  // Start 0, advance by 7 modulo 16: 0, 7, 14, 5, 12.
  MD5_STEP(I, a, b, c, d, 0, 6, 0xf4292244);
  MD5_STEP(I, d, a, b, c, 7, 10, 0x432aff97);
  MD5_STEP(I, c, d, a, b, 14, 15, 0xab9423a7);
  MD5_STEP(I, b, c, d, a, 5, 21, 0xfc93a039);
  MD5_STEP(I, a, b, c, d, 12, 6, 0x655b59c3);
  MD5_STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92);
  MD5_STEP(I, c, d, a, b, 10, 15, 0xffeff47d);
  MD5_STEP(I, b, c, d, a, 1, 21, 0x85845dd1);
  MD5_STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f);
  MD5_STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0);
  MD5_STEP(I, c, d, a, b, 6, 15, 0xa3014314);
  MD5_STEP(I, b, c, d, a, 13, 21, 0x4e0811a1);
  MD5_STEP(I, a, b, c, d, 4, 6, 0xf7537e82);
  MD5_STEP(I, d, a, b, c, 11, 10, 0xbd3af235);
  MD5_STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb);
  MD5_STEP(I, b, c, d, a, 9, 21, 0xeb86d391);
#undef MD5_STEP
#undef F
#undef G
#undef H
#undef I

  // Adding to the old state, modulo 2^32, chains this block to those before it; plain assignment
  // would give a different digest.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

// RFC 1320, 3.4.
void md4_transform(uint32_t st[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];

  auto f = [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (~b & d); };
  // Majority: a result bit is 1 when at least two of the three inputs have it.
  auto g = [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (b & d) | (c & d); };
  auto h = [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; };

  static const int r1[4] = {3, 7, 11, 19};
  for (int i = 0; i < 16; i += 4) {
    a = rotl(a + f(b, c, d) + x[i], r1[0]);
    d = rotl(d + f(a, b, c) + x[i + 1], r1[1]);
    c = rotl(c + f(d, a, b) + x[i + 2], r1[2]);
    b = rotl(b + f(c, d, a) + x[i + 3], r1[3]);
  }
  // The second round reads the words by columns: 0, 4, 8, 12, then 1, 5, 9, 13.
  static const int r2[4] = {3, 5, 9, 13};
  for (int i = 0; i < 4; ++i) {
    a = rotl(a + g(b, c, d) + x[i] + 0x5a827999, r2[0]);
    d = rotl(d + g(a, b, c) + x[i + 4] + 0x5a827999, r2[1]);
    c = rotl(c + g(d, a, b) + x[i + 8] + 0x5a827999, r2[2]);
    b = rotl(b + g(c, d, a) + x[i + 12] + 0x5a827999, r2[3]);
  }
  static const int r3[4] = {3, 9, 11, 15};
  // Starting words of the third round; with the offsets 0, 8, 4, 12 they give 0, 8, 4, 12, 2, 10,
  // 6, 14, 1, 9 and so on.
  static const int order[4] = {0, 2, 1, 3};
  for (int j = 0; j < 4; ++j) {
    int i = order[j];
    a = rotl(a + h(b, c, d) + x[i] + 0x6ed9eba1, r3[0]);
    d = rotl(d + h(a, b, c) + x[i + 8] + 0x6ed9eba1, r3[1]);
    c = rotl(c + h(d, a, b) + x[i + 4] + 0x6ed9eba1, r3[2]);
    b = rotl(b + h(c, d, a) + x[i + 12] + 0x6ed9eba1, r3[3]);
  }

  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

// Resetting buf as well drops the byte count and pending input, so a used context can start a new
// message.
void init_state(md5_context& ctx) {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xefcdab89;
  ctx.state[2] = 0x98badcfe;
  ctx.state[3] = 0x10325476;
  ctx.buf = block_state();
}

// The bit count little-endian after the padding, then A, B, C, D
// little-endian.
void finish(md5_context& ctx, uint8_t out[16], block_transform transform) {
  // The count is taken before block_pad runs, so that it covers the message alone. The state is
  // read out only afterwards, because the padding still has to pass through the transform.
  uint8_t count[8];
  store_le32(count, ctx.buf.count_lo);
  store_le32(count + 4, ctx.buf.count_hi);
  block_pad(ctx.buf, ctx.state, count, transform);
  for (int i = 0; i < 4; ++i) store_le32(out + 4 * i, ctx.state[i]);
}

// MD5 or MD4 of data in one pass.
str digest_of(const str& data, block_transform transform) {
  md5_context ctx;
  init_state(ctx);
  block_update(ctx.buf, ctx.state, data.data(), size_t(data.length()), transform);
  uint8_t out[16];
  finish(ctx, out, transform);
  // The explicit length matters: a digest may contain zero bytes, which would end a C string
  // early.
  return str(reinterpret_cast<const char*>(out), 16);
}

}  // namespace

void md5_init(md5_context& ctx) { init_state(ctx); }
void md5_update(md5_context& ctx, const void* bytes, size_t n) {
  block_update(ctx.buf, ctx.state, bytes, n, md5_transform);
}
// Padding changes the state in place, so the context needs md5_init before it takes another
// message.
void md5_final(md5_context& ctx, uint8_t out[16]) { finish(ctx, out, md5_transform); }

void md4_init(md4_context& ctx) { init_state(ctx); }
void md4_update(md4_context& ctx, const void* bytes, size_t n) {
  block_update(ctx.buf, ctx.state, bytes, n, md4_transform);
}
void md4_final(md4_context& ctx, uint8_t out[16]) { finish(ctx, out, md4_transform); }

}  // namespace crypto_detail

using namespace crypto_detail;

str md5(const str& data) { return digest_of(data, md5_transform); }

// The 32-character text, not the 16 raw bytes, is what the HTTP digest code joins and hashes
// again.
str md5_hex(const str& data) { return hex_encode(md5(data)); }

str md4(const str& data) { return digest_of(data, md4_transform); }
