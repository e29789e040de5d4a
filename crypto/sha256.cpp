// SHA-256 (FIPS 180-4).

#include "crypto/digest.h"
#include "crypto/digest_ctx.h"

namespace crypto_detail {
namespace {

const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, since a shift by 32 is undefined; the rotations below use 2 to 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Hashes one 64-byte block into st. The bytes are assembled one by one, so block needs no
// alignment and the host's byte order does not matter.
void sha256_transform(uint32_t st[8], const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  for (int i = 16; i < 64; ++i) {
    // The third term is a plain shift, not a rotation, here and in s1.
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // For i = 16 this is w[0] + s0 of w[1] + w[9] + s1 of w[14], so the words must be filled in
    // ascending order.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
  for (int i = 0; i < 64; ++i) {
    // The term with ~e picks the bit of f where e is 1 and that of g where it is 0.
    uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    // The last term is the majority of a, b and c. Both sums need the old values, so they come
    // before the shuffle.
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The moves run from h down so that each variable is read before it is overwritten; e must
    // take d + t1 before d becomes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state rather than replacing it carries the earlier blocks into the digest.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
  st[4] += e;
  st[5] += f;
  st[6] += g;
  st[7] += h;
}

}  // namespace

void sha256_init(sha256_context& ctx) {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  for (int i = 0; i < 8; ++i) ctx.state[i] = kInitial[i];
  // Clears the buffered bytes and the count, so a finished context can be started again.
  ctx.buf = block_state();
}

void sha256_update(sha256_context& ctx, const void* bytes, size_t n) {
  block_update(ctx.buf, ctx.state, bytes, n, sha256_transform);
}

// Pads in place, which changes the state; call sha256_init before using the context for another
// message.
void sha256_final(sha256_context& ctx, uint8_t out[32]) {
  uint8_t count[8];
  // The high half goes first, as the message length is stored big-endian.
  store_be32(count, ctx.buf.count_hi);
  store_be32(count + 4, ctx.buf.count_lo);
  block_pad(ctx.buf, ctx.state, count, sha256_transform);
  for (int i = 0; i < 8; ++i) store_be32(out + 4 * i, ctx.state[i]);
}

}  // namespace crypto_detail

str sha256_digest(const str& data) {
  crypto_detail::sha256_context ctx;
  crypto_detail::sha256_init(ctx);
  crypto_detail::sha256_update(ctx, data.data(), static_cast<size_t>(data.length()));
  uint8_t out[32];
  crypto_detail::sha256_final(ctx, out);
  // Thirty-two raw bytes, which may include zeros, hence the explicit length.
  return str(reinterpret_cast<const char*>(out), 32);
}

// The context is ready from construction, so update or digest may follow at once; digest without
// update gives the hash of the empty message.
sha256_stream::sha256_stream() : ctx_(std::make_unique<crypto_detail::sha256_context>()) {
  crypto_detail::sha256_init(*ctx_);
}

// Defined here, where the context type is complete, because unique_ptr needs that to delete it.
sha256_stream::~sha256_stream() = default;

void sha256_stream::update(const char* bytes, size_t n) { crypto_detail::sha256_update(*ctx_, bytes, n); }

// Finishes the stream's own context and does not start it again, so call it once, after the last
// update.
str sha256_stream::digest() {
  uint8_t out[32];
  crypto_detail::sha256_final(*ctx_, out);
  return str(reinterpret_cast<const char*>(out), 32);
}
