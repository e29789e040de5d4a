// DES, triple DES, RC4 and random byte strings.

#include <gtest/gtest.h>

#include <cstring>

#include "core/encode.h"
#include "crypto/des.h"
#include "crypto/random_bytes.h"
#include "crypto/rc4.h"

namespace {

// Checks the ciphers against published vectors, and checks that round trips and equivalent setups
// agree. Keys and blocks are written as hex and decoded by the helpers here, and results are
// compared as upper-case hex. A key setup or CBC init fills a context that the block calls then
// use. CBC and RC4 calls also move that state forward, so two sides that must agree each get their
// own context from the same start.
str unhex(const char* h) { return hex_decode(str(h)); }
str hex(const str& b) { return hex_encode(b, true); }

TEST(Des, SelfTestsPass) {
  EXPECT_EQ(des_self_test(), 1);
  EXPECT_EQ(tdes_self_test(), 1);
}

TEST(Des, KeySetupRefusals) {
  des_cbc_context ctx;
  // Each single DES call here departs in one respect from a valid setup (eight key bytes, length
  // 8, fourth argument 0), so a failure points to one check.
  EXPECT_EQ(des_key_setup(str(char(1), 7), 7, 0, ctx), 0);
  EXPECT_EQ(des_key_setup(str(char(1), 9), 9, 0, ctx), 0);
  EXPECT_EQ(des_key_setup(str(char(1), 16), 16, 0, ctx), 0);
  EXPECT_EQ(des_key_setup(str(char(1), 8), 8, 8, ctx), 0);
  EXPECT_EQ(des_key_setup(str(char(1), 4), 8, 0, ctx), 0);  // key shorter than its length
  EXPECT_EQ(tdes_key_setup(str(char(1), 16), 16, 0, ctx), 0);
  des_cbc_context a, b;
  ASSERT_EQ(des_key_setup(unhex("133457799BBCDFF1"), 8, 0, a), 1);
  ASSERT_EQ(des_key_setup(unhex("133457799BBCDFF1"), 8, 16, b), 1);
  EXPECT_EQ(memcmp(a.encrypt_schedule, b.encrypt_schedule, sizeof a.encrypt_schedule), 0);
  int size = 7;
  EXPECT_EQ(des_key_size(size), 0);
  size = 30;
  // The size is adjusted through the argument: 30 is cut to 24 and accepted, while 7 above is too
  // small for a DES key and is refused.
  EXPECT_EQ(tdes_key_size(size), 1);
  EXPECT_EQ(size, 24);
}

TEST(Des, KnownAnswers) {
  des_cbc_context ctx;
  str out;
  // The classic worked example; the parity bits of the key do not matter.
  for (const char* key : {"133457799BBCDFF1", "123456789ABCDEF0"}) {
    // The two keys differ only in the lowest bit of some bytes, 0x13 against 0x12 for instance.
    // DES drops that bit, so one ciphertext serves both.
    ASSERT_EQ(des_key_setup(unhex(key), 8, 0, ctx), 1);
    des_encrypt_block(unhex("0123456789ABCDEF"), out, ctx);
    EXPECT_STREQ(hex(out).c_str(), "85E813540F0AB405") << key;
    str back;
    des_decrypt_block(out, back, ctx);
    EXPECT_STREQ(hex(back).c_str(), "0123456789ABCDEF");
  }
  // Triple DES with three keys (the SP 800-67 example).
  str k3 = unhex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  ASSERT_EQ(tdes_key_setup(k3, 24, 0, ctx), 1);
  tdes_encrypt_block(str("The qufc"), out, ctx);
  EXPECT_STREQ(hex(out).c_str(), "A826FD8CE53B855F");
  // K1 = K2 = K3 is single DES.
  str k1 = unhex("133457799BBCDFF1");
  // With equal keys the middle decryption undoes the first encryption and only the last one
  // remains, so the single DES answer above must come back.
  ASSERT_EQ(tdes_key_setup(k1 + k1 + k1, 24, 16, ctx), 1);
  tdes_encrypt_block(unhex("0123456789ABCDEF"), out, ctx);
  EXPECT_STREQ(hex(out).c_str(), "85E813540F0AB405");

  ASSERT_EQ(des_key_setup_56(unhex("FFFFFFFFFFFFFF"), ctx), 1);
  des_cbc_context direct;
  // Fifty-six one bits spread seven to a byte, above the parity bit, give eight bytes of 0xFE, so
  // both setups must build the same schedule.
  ASSERT_EQ(des_key_setup(unhex("FEFEFEFEFEFEFEFE"), 8, 0, direct), 1);
  EXPECT_EQ(memcmp(ctx.encrypt_schedule, direct.encrypt_schedule, sizeof direct.encrypt_schedule), 0);
  EXPECT_EQ(des_key_setup_56(str(char(1), 8), ctx), 0);
}

TEST(Des, CbcChains) {
  struct {
    int triple;
    const char *key, *iv, *cipher;
  } cases[] = {
      {0, "0123456789ABCDEF", "1234567890ABCDEF", "33D21CA3EEBDE709EC40331BC453D5F8B193481ACFF2385F"},
      {1, "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123", "0001020304050607",
       "29B01B011B9EBB6F10308A42938279068782E8BEC97FE03F"},
  };
  str plain("The quick brown fox jump");
  for (const auto& c : cases) {
    des_cbc_context enc, dec;
    str key = unhex(c.key);
    ASSERT_EQ(des_cbc_init(0, unhex(c.iv), key, key.length(), 0, enc, c.triple), 1);
    ASSERT_EQ(des_cbc_init(0, unhex(c.iv), key, key.length(), 0, dec, c.triple), 1);
    str cipher, back, block;
    for (int i = 0; i < 24; i += 8) {
      des_cbc_encrypt_block(plain.substr(i, 8), block, enc, c.triple);
      cipher += block;
      // The next plaintext block is mixed with the ciphertext block just made, so the context must
      // hold it before the next call.
      EXPECT_TRUE(enc.chaining.equals(block, true));
    }
    EXPECT_STREQ(hex(cipher).c_str(), c.cipher);
    for (int i = 0; i < 24; i += 8) {
      des_cbc_decrypt_block(cipher.substr(i, 8), block, dec, c.triple);
      back += block;
    }
    EXPECT_TRUE(back.equals(plain, true));
  }
  // Equal plaintext blocks give different ciphertext; a refused init keeps
  // the chaining value.
  des_cbc_context ctx;
  ASSERT_EQ(des_cbc_init(0, str(char(0), 8), str(char(7), 8), 8, 0, ctx, 0), 1);
  str c1, c2;
  des_cbc_encrypt_block(str('A', 8), c1, ctx, 0);
  des_cbc_encrypt_block(str('A', 8), c2, ctx, 0);
  EXPECT_FALSE(c1.equals(c2, true));
  // The five-byte key is refused. The new first argument and IV would show up in ctx if init
  // stored them before checking the key.
  EXPECT_EQ(des_cbc_init(5, str(char(9), 8), str(char(7), 5), 5, 0, ctx, 0), 0);
  EXPECT_TRUE(ctx.chaining.equals(c2, true));
  EXPECT_EQ(ctx.cipher, 0);
}

TEST(Rc4, Rfc6229AndStreaming) {
  struct {
    const char *key, *stream32;
  } cases[] = {
      {"0102030405", "B2396305F03DC027CCC3524A0A1118A86982944F18FC82D589C403A47A0D0919"},
      {"0102030405060708090A0B0C0D0E0F10", "9AC7CC9A609D1EF7B2932899CDE41B975248C4959014126A6E8A84F11D1A9E1C"},
  };
  for (const auto& c : cases) {
    rc4_state st;
    rc4_init(st, unhex(c.key));
    str out;
    // RC4 XORs its keystream into the input, so zero bytes expose the keystream itself.
    rc4_crypt(out, st, str(char(0), 32));
    EXPECT_STREQ(hex(out).c_str(), c.stream32);
  }
  str text("Attack at dawn, and bring coffee");
  rc4_state one, two, back;
  rc4_init(one, str("Key"));
  rc4_init(two, str("Key"));
  rc4_init(back, str("Key"));
  str whole, a, b, restored;
  rc4_crypt(whole, one, text);
  rc4_crypt(a, two, text.substr(0, 3));
  rc4_crypt(b, two, text.substr(3));
  EXPECT_TRUE(whole.equals(a + b, true));
  rc4_crypt(restored, back, whole);
  EXPECT_TRUE(restored.equals(text, true));
  int x = one.x, y = one.y;
  str empty;
  rc4_crypt(empty, one, str());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one.x, x);
  EXPECT_EQ(one.y, y);
}

TEST(RandomBytes, LengthsAndForbiddenBytes) {
  str out("old");
  random_bytes(out, 0);
  EXPECT_TRUE(out.empty());
  random_bytes(out, 7);
  EXPECT_EQ(out.length(), 28);
  str other;
  random_bytes(other, 7);
  EXPECT_FALSE(out.equals(other, true));
  random_nonzero_bytes(out, -1);
  EXPECT_TRUE(out.empty());
  // About 31 of 4000 uniform bytes would be 0x00 or 0xFF (4000 * 2 / 256), so a generator that let
  // them through would almost surely fail here.
  random_nonzero_bytes(out, 4000);
  ASSERT_EQ(out.length(), 4000);
  for (int i = 0; i < out.length(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    ASSERT_TRUE(b != 0x00 && b != 0xFF) << i;
  }
}

}  // namespace
