#pragma once
// DES (FIPS 46-3) and three-key triple DES (encrypt-decrypt-encrypt) on
// 8-byte blocks, with a context for cipher-block chaining. The low (parity)
// bit of every key byte is ignored. Functions return 1 on success and 0 on
// refusal.

#include <cstdint>

#include "core/str.h"

struct des_cbc_context {
  int cipher = 0;
  int block_length = 0;
  str chaining;  // the CBC chaining block, the IV at the start
  uint32_t encrypt_schedule[32] = {};
  uint32_t decrypt_schedule[32] = {};
  uint32_t tdes_encrypt_schedule[3][32] = {};
  uint32_t tdes_decrypt_schedule[3][32] = {};
};

// Key length must be 8 (24 for triple DES) and the key must hold that many
// bytes; rounds 0 or 16.
int des_key_setup(const str& key, int key_length, int rounds, des_cbc_context& ctx);
// A 7-byte key spread over 8 bytes, seven bits each (the NTLM form).
int des_key_setup_56(const str& key, des_cbc_context& ctx);
int tdes_key_setup(const str& key, int key_length, int rounds, des_cbc_context& ctx);

// One block: the input's first 8 bytes (missing bytes count as 0); out
// receives 8 bytes.
void des_encrypt_block(const str& in, str& out, const des_cbc_context& ctx);
void des_decrypt_block(const str& in, str& out, const des_cbc_context& ctx);
void tdes_encrypt_block(const str& in, str& out, const des_cbc_context& ctx);
void tdes_decrypt_block(const str& in, str& out, const des_cbc_context& ctx);

// Keys the context and sets the IV; on refusal the context's identifier,
// block length and chaining value stay as they were.
int des_cbc_init(int cipher, const str& iv, const str& key, int key_length, int rounds,
                 des_cbc_context& ctx, int triple);
// One 8-byte block in CBC mode; the context's chaining value moves on.
void des_cbc_encrypt_block(const str& in, str& out, des_cbc_context& ctx, int triple);
void des_cbc_decrypt_block(const str& in, str& out, des_cbc_context& ctx, int triple);

int des_key_size(int& size);
int tdes_key_size(int& size);
int des_self_test();
int tdes_self_test();
