#pragma once
// TLS's MAC-then-encrypt of a record body with HMAC-SHA1 and AES-CBC
// (RFC 2246, 6.2.3.2) in one pass, so that the hash and the cipher chain
// run side by side in the processor.

#include <cstdint>

#include "core/str.h"
#include "crypto/aes.h"

// An HMAC-SHA1 key made ready once: the hash states after its inner and
// its outer padded key block.
struct hmac_sha1_key {
  uint32_t inner[5] = {};
  uint32_t outer[5] = {};
};
void hmac_sha1_key_init(hmac_sha1_key& key, const str& mac_key);

// body holds the n plain fragment bytes and has room for 36 more. Writes
// the HMAC-SHA1 (key mac_key) of head followed by the fragment after it,
// then the CBC padding, and encrypts the whole in place with ctx, iv
// holding the chaining value and left at the last block. Returns the
// length of the encrypted body.
int hmac_sha1_aes_cbc_seal(const str& mac_key, const str& head, uint8_t* body, int n, const aes_context& ctx,
                           uint8_t iv[16]);
int hmac_sha1_aes_cbc_seal(const hmac_sha1_key& mac_key, const str& head, uint8_t* body, int n,
                           const aes_context& ctx, uint8_t iv[16]);
