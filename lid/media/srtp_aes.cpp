// AES-128 for SRTP on the cipher of crypto/aes, and the counter mode.

#include "lid/media/srtp_aes.h"

#include <cstring>

#include "core/str.h"

void aes_make_round_tables() {
  aes_context warm_up;
  aes_set_key(warm_up, str(char(0), 16));
}

void aes128_set_key(aes128& ctx, const uint8_t key[16]) {
  aes_set_key(ctx.ctx, str(reinterpret_cast<const char*>(key), 16));
}

void aes128_encrypt(const aes128& ctx, const uint8_t in[16], uint8_t out[16]) { aes_encrypt_block(ctx.ctx, in, out); }

void aes_cm_apply(const aes128& ctx, const uint8_t iv[16], uint8_t* data, int n) {
  uint8_t counter[16];
  uint8_t block[16];
  std::memcpy(counter, iv, 16);
  unsigned base = (unsigned(iv[14]) << 8) | iv[15];
  for (int offset = 0, j = 0; offset < n; offset += 16, ++j) {
    // The count wraps at 65536 without a carry into byte 13, which belongs to the packet index.
    // One IV therefore yields 65536 different blocks, or 1 MiB of keystream.
    unsigned c = (base + unsigned(j)) & 0xffff;
    counter[14] = uint8_t(c >> 8);
    counter[15] = uint8_t(c);
    aes128_encrypt(ctx, counter, block);
    // The last block may be partial: for n = 20 the second pass uses 4 bytes of keystream and
    // drops 12.
    int take = n - offset < 16 ? n - offset : 16;
    for (int k = 0; k < take; ++k) data[offset + k] ^= block[k];
  }
}
