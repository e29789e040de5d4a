#pragma once
// AES (FIPS 197) with 128- and 256-bit keys, and CBC mode over whole
// blocks. The processor's AES instructions are used when it has them,
// otherwise table lookups.

#include <cstdint>

#include "core/str.h"

struct aes_context {
  int rounds = 0;  // 10 or 14; 0 while no key is set
  uint32_t encrypt_keys[60] = {};
  uint32_t decrypt_keys[60] = {};
  // The same round keys in byte order, for the AES instructions.
  alignas(16) uint8_t encrypt_bytes[240] = {};
  alignas(16) uint8_t decrypt_bytes[240] = {};
};

// Expands a 16- or 32-byte key; 0 for any other length (the context is
// then left unkeyed).
int aes_set_key(aes_context& ctx, const str& key);
// One 16-byte block; in and out may be the same buffer.
void aes_encrypt_block(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]);
void aes_decrypt_block(const aes_context& ctx, const uint8_t in[16], uint8_t out[16]);
// CBC over n bytes (a multiple of 16) in place; iv holds the chaining
// value and is left at the last ciphertext block.
void aes_cbc_encrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n);
void aes_cbc_decrypt(const aes_context& ctx, uint8_t iv[16], uint8_t* data, int n);
// False keeps to the table path even where the instructions exist (tests
// run both); true (the start value) uses them where present.
void aes_allow_instructions(bool allowed);
// Whether the AES instructions are used now.
bool aes_uses_instructions();
