// HMAC-SHA1 then AES-CBC over a TLS record body in one pass.

#include "crypto/cbc_seal.h"

#include <cstring>

#include "crypto/digest_ctx.h"
#include "crypto/sha1_ni.h"

using namespace crypto_detail;

namespace {

constexpr int kBlock = 64;  // SHA-1 block
constexpr int kMac = 20;
// The hash and the cipher take turns by this many bytes: small enough that
// both stay in flight in the processor at once.
constexpr int kStep = 64;

#if defined(__x86_64__)

// One AES step of a 4-block CBC chain: step I is round I % Rounds + 1 of
// block I / Rounds (the first takes the chaining value and the whitening
// key, the last stores the block).
template <int Rounds, int I>
__attribute__((target("aes,sse4.1"), always_inline)) inline void aes_step(const __m128i* k, __m128i* p, __m128i& x,
                                                                          __m128i& chain) {
  constexpr int b = I / Rounds, r = I % Rounds;
  if constexpr (r == 0) x = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(p + b), chain), _mm_load_si128(k));
  if constexpr (r + 1 < Rounds) {
    x = _mm_aesenc_si128(x, _mm_load_si128(k + r + 1));
  } else {
    chain = _mm_aesenclast_si128(x, _mm_load_si128(k + Rounds));
    _mm_storeu_si128(p + b, chain);
  }
}

// The AES steps of four blocks with the 20 SHA-1 round groups of one
// block between them, one group after every second step, so that both
// chains are in flight at once.
template <int Rounds, int J>
__attribute__((target("aes,sha,sse4.1"), always_inline)) inline void stitched_step(const __m128i* k, __m128i* p,
                                                                                   __m128i& x, __m128i& chain,
                                                                                   __m128i& abcd, __m128i& e0,
                                                                                   __m128i& e1, __m128i* m) {
  aes_step<Rounds, J>(k, p, x, chain);
  if constexpr (J % 2 == 1 && J / 2 < 20) ni_group<J / 2>(abcd, e0, e1, m);
}

template <int Rounds, int... I>
__attribute__((target("aes,sha,sse4.1"), always_inline)) inline void stitched_steps(
    const __m128i* k, __m128i* p, __m128i& x, __m128i& chain, __m128i& abcd, __m128i& e0, __m128i& e1, __m128i* m,
    std::integer_sequence<int, I...>) {
  (stitched_step<Rounds, I>(k, p, x, chain, abcd, e0, e1, m), ...);
}

// Hashes `blocks` 64-byte blocks from `hash` into st while it encrypts as
// many 64-byte groups at `data` in CBC. The hash reads each of its blocks
// before the cipher writes over any of it, so `hash` may run ahead of
// `data` in the same buffer.
template <int Rounds>
__attribute__((target("aes,sha,sse4.1"))) void stitched(uint32_t st[5], const uint8_t* hash, int blocks,
                                                       const aes_context& ctx, uint8_t iv[16], uint8_t* data) {
  const __m128i* k = reinterpret_cast<const __m128i*>(ctx.encrypt_bytes);
  const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(st)), 0x1B);
  __m128i e0 = _mm_set_epi32(int(st[4]), 0, 0, 0);
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (int i = 0; i < blocks; ++i, hash += 64, data += 64) {
    const __m128i abcd_save = abcd, e0_save = e0;
    __m128i e1, x;
    __m128i m[4];
    for (int j = 0; j < 4; ++j)
      m[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hash + 16 * j)), mask);
    stitched_steps<Rounds>(k, reinterpret_cast<__m128i*>(data), x, chain, abcd, e0, e1, m,
                           std::make_integer_sequence<int, 4 * Rounds>());
    e0 = _mm_sha1nexte_epu32(e0, e0_save);
    abcd = _mm_add_epi32(abcd, abcd_save);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(st), _mm_shuffle_epi32(abcd, 0x1B));
  st[4] = uint32_t(_mm_extract_epi32(e0, 3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), chain);
}

bool stitched_available(const aes_context& ctx) {
  return (ctx.rounds == 10 || ctx.rounds == 14) && aes_uses_instructions() && sha1_uses_instructions();
}

void run_stitched(uint32_t st[5], const uint8_t* hash, int blocks, const aes_context& ctx, uint8_t iv[16],
                  uint8_t* data) {
  if (ctx.rounds == 10) stitched<10>(st, hash, blocks, ctx, iv, data);
  else stitched<14>(st, hash, blocks, ctx, iv, data);
}

#else

bool stitched_available(const aes_context&) { return false; }
void run_stitched(uint32_t*, const uint8_t*, int, const aes_context&, uint8_t*, uint8_t*) {}

#endif

}  // namespace

void hmac_sha1_key_init(hmac_sha1_key& key, const str& mac_key) {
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
  sha1_context h;
  for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x36);
  sha1_init(h);
  sha1_update(h, pad, kBlock);
  memcpy(key.inner, h.state, sizeof key.inner);
  for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x5c);
  sha1_init(h);
  sha1_update(h, pad, kBlock);
  memcpy(key.outer, h.state, sizeof key.outer);
}

int hmac_sha1_aes_cbc_seal(const str& mac_key, const str& head, uint8_t* body, int n, const aes_context& ctx,
                           uint8_t iv[16]) {
  hmac_sha1_key key;
  hmac_sha1_key_init(key, mac_key);
  return hmac_sha1_aes_cbc_seal(key, head, body, n, ctx, iv);
}

namespace {

// A hash that has taken the padded key block of `state`.
void resume_after_key(sha1_context& h, const uint32_t state[5]) {
  sha1_init(h);
  memcpy(h.state, state, sizeof h.state);
  block_count(h.buf, kBlock);
}

}  // namespace

int hmac_sha1_aes_cbc_seal(const hmac_sha1_key& mac_key, const str& head, uint8_t* body, int n,
                           const aes_context& ctx, uint8_t iv[16]) {
  sha1_context inner;
  resume_after_key(inner, mac_key.inner);
  sha1_update(inner, head.data(), size_t(head.length()));
  const int whole = n / 16 * 16;
  int off = 0;
  const int fill = int((64 - ((inner.buf.count_lo >> 3) & 63)) % 64);
  if (stitched_available(ctx) && n >= fill + 64) {
    // The hash's block boundary is `fill` bytes into the fragment: it runs
    // that far ahead of the cipher, a block and four cipher blocks a turn.
    sha1_update(inner, body, size_t(fill));
    const int blocks = (n - fill) / 64;
    run_stitched(inner.state, body + fill, blocks, ctx, iv, body);
    block_count(inner.buf, size_t(blocks) * 64);
    sha1_update(inner, body + fill + 64 * blocks, size_t(n - fill - 64 * blocks));
    off = 64 * blocks;
  } else {
    // The whole cipher blocks of the fragment, hashed and then encrypted a
    // step at a time.
    for (; off < whole; off += kStep) {
      const int len = whole - off < kStep ? whole - off : kStep;
      sha1_update(inner, body + off, size_t(len));
      aes_cbc_encrypt(ctx, iv, body + off, len);
    }
    sha1_update(inner, body + whole, size_t(n - whole));
    off = whole;
  }
  uint8_t digest[kMac];
  sha1_final(inner, digest);
  sha1_context outer;
  resume_after_key(outer, mac_key.outer);
  sha1_update(outer, digest, kMac);
  sha1_final(outer, body + n);
  const int total = n + kMac;
  const int padding = 16 - 1 - total % 16;
  memset(body + total, padding, size_t(padding + 1));
  const int length = total + padding + 1;
  aes_cbc_encrypt(ctx, iv, body + off, length - off);
  return length;
}
