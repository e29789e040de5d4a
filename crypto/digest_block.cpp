// Buffering and padding of the 64-byte-block digests (MD4, MD5, SHA-1).

#include <cstring>

#include "crypto/digest_ctx.h"

namespace crypto_detail {

void block_update(block_state& b, uint32_t* state, const void* bytes, size_t n, block_transform transform) {
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  size_t used = (b.count_lo >> 3) & 63;
  uint64_t bits = (uint64_t(b.count_hi) << 32 | b.count_lo) + uint64_t(n) * 8;
  b.count_lo = uint32_t(bits);
  b.count_hi = uint32_t(bits >> 32);
  if (n == 0) return;
  if (used > 0) {
    size_t take = 64 - used;
    if (n < take) {
      memcpy(b.block + used, in, n);
      return;
    }
    memcpy(b.block + used, in, take);
    transform(state, b.block);
    in += take;
    n -= take;
  }
  for (; n >= 64; in += 64, n -= 64) transform(state, in);
  if (n > 0) memcpy(b.block, in, n);
}

void block_pad(block_state& b, uint32_t* state, const uint8_t count[8], block_transform transform) {
  static const uint8_t pad[64] = {0x80};
  size_t used = (b.count_lo >> 3) & 63;
  block_update(b, state, pad, used < 56 ? 56 - used : 120 - used, transform);
  block_update(b, state, count, 8, transform);
}

}  // namespace crypto_detail
