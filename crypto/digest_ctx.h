#pragma once
// Streaming digest contexts shared by the files of this folder (HMAC feeds
// its pads and data without joining them first). Not part of the public
// surface: users call the one-shot functions of crypto/digest.h.

#include <cstddef>
#include <cstdint>

namespace crypto_detail {

// Bit length kept as two 32-bit words, low word first, and the bytes of
// the current partial 64-byte block.
struct block_state {
  uint32_t count_lo = 0;
  uint32_t count_hi = 0;
  uint8_t block[64] = {};
};

// The compression function of a digest: folds one 64-byte block into state.
using block_transform = void (*)(uint32_t* state, const uint8_t* block);

// Counts the bits, fills the partial block and transforms whole blocks
// straight from the input.
void block_update(block_state& b, uint32_t* state, const void* bytes, size_t n, block_transform transform);

// Counts n bytes (whole blocks) that the caller folded into the state
// itself, with no partial block waiting.
inline void block_count(block_state& b, size_t n) {
  const uint64_t bits = (uint64_t(b.count_hi) << 32 | b.count_lo) + uint64_t(n) * 8;
  b.count_lo = uint32_t(bits);
  b.count_hi = uint32_t(bits >> 32);
}

// Pads with 0x80 and zeros to 56 mod 64, then appends the 64-bit bit count
// taken before the padding, as the digest orders its bytes.
void block_pad(block_state& b, uint32_t* state, const uint8_t count[8], block_transform transform);

// MD5 (RFC 1321) and MD4 (RFC 1320) share their initial values, their
// buffering and their padding; only the compression function differs.
struct md5_context {
  uint32_t state[4];
  block_state buf;
};
using md4_context = md5_context;

void md5_init(md5_context& ctx);
void md5_update(md5_context& ctx, const void* bytes, size_t n);
void md5_final(md5_context& ctx, uint8_t out[16]);

void md4_init(md4_context& ctx);
void md4_update(md4_context& ctx, const void* bytes, size_t n);
void md4_final(md4_context& ctx, uint8_t out[16]);

// SHA-1 (FIPS 180-1).
struct sha1_context {
  uint32_t state[5];
  block_state buf;
};

void sha1_init(sha1_context& ctx);
void sha1_update(sha1_context& ctx, const void* bytes, size_t n);
void sha1_final(sha1_context& ctx, uint8_t out[20]);
// False keeps SHA-1 to its portable code where the processor has the SHA
// instructions (tests run both); true, the start value, uses them.
void sha1_allow_instructions(bool allowed);
// Whether SHA-1 runs on the SHA instructions now.
bool sha1_uses_instructions();

// SHA-256 (FIPS 180-4).
struct sha256_context {
  uint32_t state[8];
  block_state buf;
};

void sha256_init(sha256_context& ctx);
void sha256_update(sha256_context& ctx, const void* bytes, size_t n);
void sha256_final(sha256_context& ctx, uint8_t out[32]);

}  // namespace crypto_detail
