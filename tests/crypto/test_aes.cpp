// AES: FIPS 197 and SP 800-38A known answers on both the instruction and
// the table path, and CBC chaining across calls.

#include <gtest/gtest.h>

#include <cstring>

#include "core/encode.h"
#include "crypto/aes.h"

namespace {

// Runs AES block and CBC known answers twice, once with the instruction path allowed and once with
// it turned off, through a fixture parameter that sets a switch shared by all contexts. Each case
// expands a hex key into a context, encrypts, compares the result as hex, then decrypts the same
// buffer back to the plaintext. A separate test covers key lengths that key setup must refuse.
str unhex(const char* h) { return hex_decode(str(h)); }

class AesPaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { aes_allow_instructions(GetParam()); }
  // The switch outlives the test, so it is put back on for tests that do not use this fixture.
  void TearDown() override { aes_allow_instructions(true); }
};

TEST_P(AesPaths, BlockKnownAnswers) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    aes_context ctx;
    ASSERT_EQ(aes_set_key(ctx, unhex(c.key)), 1);
    str plain = unhex(c.plain);
    uint8_t out[16];
    aes_encrypt_block(ctx, reinterpret_cast<const uint8_t*>(plain.data()), out);
    EXPECT_EQ(hex_encode(str(reinterpret_cast<char*>(out), 16)), str(c.cipher)) << c.key;
    // Input and output are the same buffer, so this also pins decryption in place.
    aes_decrypt_block(ctx, out, out);
    EXPECT_EQ(hex_encode(str(reinterpret_cast<char*>(out), 16)), str(c.plain)) << c.key;
  }
}

// SP 800-38A F.2.1 and F.2.5, cut into two calls so the IV carries over.
TEST_P(AesPaths, CbcKnownAnswersAcrossCalls) {
  const char* plain =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
  struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const auto& c : cases) {
    aes_context ctx;
    ASSERT_EQ(aes_set_key(ctx, unhex(c.key)), 1);
    str data = unhex(plain);
    uint8_t* p = reinterpret_cast<uint8_t*>(data.data_mut());
    str iv0 = unhex("000102030405060708090a0b0c0d0e0f");
    uint8_t iv[16];
    memcpy(iv, iv0.data(), 16);
    aes_cbc_encrypt(ctx, iv, p, 16);
    // Starts at the second block, so it matches only if the first call left its last ciphertext
    // block in iv.
    aes_cbc_encrypt(ctx, iv, p + 16, 48);
    EXPECT_EQ(hex_encode(data), str(c.cipher)) << c.key;
    // Encryption has overwritten iv, so decryption needs the starting value again. The cut now
    // falls after 48 bytes instead of 16.
    memcpy(iv, iv0.data(), 16);
    aes_cbc_decrypt(ctx, iv, p, 48);
    aes_cbc_decrypt(ctx, iv, p + 48, 16);
    EXPECT_EQ(hex_encode(data), str(plain)) << c.key;
  }
}

INSTANTIATE_TEST_SUITE_P(InstructionsAndTables, AesPaths, ::testing::Values(true, false));

TEST(Aes, RefusesOtherKeyLengths) {
  aes_context ctx;
  // 24 bytes is a standard AES key length, but this setup takes only 16 and 32 of the lengths
  // tested.
  for (int n : {0, 15, 17, 24, 33}) EXPECT_EQ(aes_set_key(ctx, str('k', n)), 0) << n;
  EXPECT_EQ(ctx.rounds, 0);
}

}  // namespace
