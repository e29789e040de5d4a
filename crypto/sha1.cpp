// SHA-1 (FIPS 180-1).

#include "crypto/digest.h"
#include "crypto/digest_ctx.h"

#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>

#include "crypto/sha1_ni.h"
#endif

namespace crypto_detail {
namespace {

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Runs rounds From to To - 1 with one constant and one mixing function. The working variables are
// references, so each call continues where the one before it stopped, and the four calls must stay
// in order.
template <int From, int To, typename F>
inline void rounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* w, uint32_t k,
                   F f) {
  for (int i = From; i < To; ++i) {
    // Needs all five old values, so it is computed before any of them is moved along.
    uint32_t t = rotl(a, 5) + f(b, c, d) + e + k + w[i];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  }
}

void soft_transform(uint32_t st[5], const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  // Each later word depends on four earlier ones: w[16] = rotl(w[13] ^ w[8] ^ w[2] ^ w[0], 1).
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
  rounds<0, 20>(a, b, c, d, e, w, 0x5a827999, [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); });
  rounds<20, 40>(a, b, c, d, e, w, 0x6ed9eba1, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
  rounds<40, 60>(a, b, c, d, e, w, 0x8f1bbcdc,
                 [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); });
  rounds<60, 80>(a, b, c, d, e, w, 0xca62c1d6, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
  // The block's result is added to the state it started from, modulo 2^32, which chains the
  // blocks.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
  st[4] += e;
}

// Read again for each block but not synchronized, so change it only while no other thread is
// hashing. Both transforms give the same digest.
bool instructions_allowed = true;

#if defined(__x86_64__)

// The target attribute enables these instructions for this function alone, so it may run only
// after have_sha_ni has returned true.
__attribute__((target("sha,sse4.1"))) void ni_transform(uint32_t st[5], const uint8_t* block) {
  // Reverses all 16 bytes, which turns the big-endian words into native ones and puts the first
  // word in the highest lane, where the SHA instructions expect it.
  const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // 0x1B reverses the four lanes, so that a moves from the lowest to the highest; the same shuffle
  // undoes it before the store.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(st)), 0x1B);
  __m128i e0 = _mm_set_epi32(int(st[4]), 0, 0, 0);
  const __m128i abcd_save = abcd, e0_save = e0;
  __m128i e1;
  __m128i m[4];
  for (int i = 0; i < 4; ++i)
    m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), mask);
  ni_groups(abcd, e0, e1, m, std::make_integer_sequence<int, 20>());
  // The last group, 19, leaves in e0 the state from before its four rounds. Rotating the top lane
  // of that gives the final e, and the same instruction adds the saved one.
  e0 = _mm_sha1nexte_epu32(e0, e0_save);
  abcd = _mm_add_epi32(abcd, abcd_save);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(st), _mm_shuffle_epi32(abcd, 0x1B));
  st[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

// The processor is asked once and the answer kept, while the switch is consulted on each call.
bool have_sha_ni() {
  // CPUID itself: not every compiler knows "sha" as a feature name.
  static const bool yes = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 29)) != 0;  // SHA extensions
  }();
  return yes && instructions_allowed;
}

#else

bool have_sha_ni() { return false; }
// Never reached, as have_sha_ni is false here; it only lets sha1_transform compile unchanged.
void ni_transform(uint32_t*, const uint8_t*) {}

#endif

void sha1_transform(uint32_t st[5], const uint8_t* block) {
  if (have_sha_ni()) ni_transform(st, block);
  else soft_transform(st, block);
}

}  // namespace

bool sha1_uses_instructions() { return have_sha_ni(); }

// True permits the instructions but cannot force them on a processor that lacks them.
void sha1_allow_instructions(bool allowed) { instructions_allowed = allowed; }

void sha1_init(sha1_context& ctx) {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xefcdab89;
  ctx.state[2] = 0x98badcfe;
  ctx.state[3] = 0x10325476;
  ctx.state[4] = 0xc3d2e1f0;
  // Dropping buffered bytes and the count too makes a used context ready for a new message.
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
  // Padding runs the transform on what is left, so the state may be read only after it.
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
  // Twenty raw bytes, not hex; the explicit length keeps zero bytes inside the digest.
  return str(reinterpret_cast<const char*>(out), 20);
}
