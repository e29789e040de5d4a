#pragma once
// AES-128 for SRTP (the block cipher is crypto/aes) and the AES counter
// mode keystream of SRTP. Only the encrypt direction is needed.

#include <cstdint>

#include "crypto/aes.h"

// Builds the cipher's tables up front, so the first packet does not pay
// for them; the key set-up builds them too when this has not run.
void aes_make_round_tables();

struct aes128 {
  aes_context ctx;
};

void aes128_set_key(aes128& ctx, const uint8_t key[16]);
void aes128_encrypt(const aes128& ctx, const uint8_t in[16], uint8_t out[16]);

// Counter mode: block j of the keystream is AES(iv + j), the counter
// taking the low 16 bits of the IV (the IV's last two bytes are 0 in SRTP).
// XORs n bytes of keystream into data, starting at keystream byte 0.
void aes_cm_apply(const aes128& ctx, const uint8_t iv[16], uint8_t* data, int n);
