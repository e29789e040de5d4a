// HMAC-MD5, HMAC-SHA1 (RFC 2202) and the TLS P_hash expansion.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/encode.h"
#include "crypto/digest.h"
#include "crypto/aes.h"
#include "crypto/cbc_seal.h"
#include "crypto/digest_ctx.h"
#include "crypto/hmac.h"

namespace {

// Checks HMAC-MD5, HMAC-SHA1 and P_hash against known answers and a plain reference, then the
// combined seal, which authenticates a fragment, pads it and encrypts it in one call. The seal
// works in place: the caller passes the fragment with 36 spare bytes behind it and gets back the
// sealed length and an updated chaining value. It is held against the separate steps, against
// fixed answers, and against itself with the processor's instructions on and off. Those switches
// are global, so the seal tests turn both back on at the end.
str hex(const str& bytes) { return hex_encode(bytes); }

str bytes_from(int first, int n) {
  str s;
  // Values wrap past 255: bytes_from(250, 12) is 250 to 255 and then 0 to 5.
  for (int i = 0; i < n; ++i) s.append(char(first + i));
  return s;
}

// Some RFC cases use a 16-byte key for MD5 and a 20-byte key for SHA-1, so such a case takes two
// entries, each with the other digest left null.
struct hmac_case {
  str key;
  str data;
  const char* md5;   // null: the case is for SHA-1 only
  const char* sha1;  // null: the case is for MD5 only
};

TEST(Hmac, Rfc2202) {
  const str big_key = str(char(0xaa), 80);
  const hmac_case cases[] = {
      {str(char(0x0b), 16), str("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d", nullptr},
      {str(char(0x0b), 20), str("Hi There"), nullptr, "b617318655057264e28bc0b6fb378c8ef146be00"},
      {str("Jefe"), str("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {str(char(0xaa), 16), str(char(0xdd), 50), "56be34521d144c88dbb8c733f0e8b3f6", nullptr},
      {str(char(0xaa), 20), str(char(0xdd), 50), nullptr, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {bytes_from(1, 25), str(char(0xcd), 50), "697eaf0aca3a3aea3a75164746ffaa79",
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {str(char(0x0c), 16), str("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c", nullptr},
      {str(char(0x0c), 20), str("Test With Truncation"), nullptr,
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {big_key, str("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {big_key, str("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e", "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      // Keys at and just past the block size, and the empty key.
      {bytes_from(0, 64), str("data"), "0f382bb2af9eb4cdc43fdc415f4e945b",
       "8a4b939f5bcab3e08928c4332213aa8a2d4f66d8"},
      {bytes_from(0, 65), str("data"), "8bddf89eac1b5509519fe684d9b1deaa",
       "fa723998e03c604dfad86f9f16b5b919b965829c"},
      {str(), str("data"), "344346cf52ef5785bf80070a43035426",
       "257d2c35443af1e2fe590bcf71d7cfc2e7253310"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    if (c.md5) {
      EXPECT_STREQ(hex(hmac_md5(c.key, c.data)).c_str(), c.md5);
    }
    if (c.sha1) {
      EXPECT_STREQ(hex(hmac_sha1(c.key, c.data)).c_str(), c.sha1);
    }
  }
}

TEST(Hmac, LongKeyEqualsItsDigest) {
  // At 65 bytes the key is one past the 64-byte block, the shortest that HMAC replaces by its
  // digest (16 bytes for MD5, 20 for SHA-1). Passing that digest as the key must therefore give
  // the same result.
  str key = bytes_from(3, 65);
  str data("payload");
  EXPECT_TRUE(hmac_md5(key, data).equals(hmac_md5(md5(key), data), true));
  EXPECT_TRUE(hmac_sha1(key, data).equals(hmac_sha1(sha1_digest(key), data), true));
}

// The chain of RFC 2246 section 5 written out with the HMAC functions.
str p_hash_reference(str (*h)(const str&, const str&), const str& secret, const str& seed, int n) {
  str a = h(secret, seed), out;
  while (out.length() < n) {
    // Output is taken from the current a before a moves on; the other order would skip the first
    // link. The loop adds whole blocks, so n = 17 with MD5 gives 32 bytes, and n of zero or less
    // gives none.
    out += h(secret, a + seed);
    a = h(secret, a);
  }
  return out;
}

TEST(PHash, WholeBlocks) {
  str secret("secret"), seed("seed");
  EXPECT_STREQ(hex(p_md5(secret, seed, 17)).c_str(),
               "d31afcaad854fb2a6fdb1442f7495af2eac6e2223ca4a9915782540ad32e4827");
  EXPECT_STREQ(hex(p_sha1(secret, seed, 21)).c_str(),
               "5d55432bdfe9b93a813acc932adf0f297815d1c83166a983ea042d410665dfa19268d99774fd6f3f");
  struct {
    int length, md5_bytes, sha1_bytes;
  } cases[] = {{-5, 0, 0}, {0, 0, 0}, {1, 16, 20},  {16, 16, 20}, {17, 32, 20},
               {20, 32, 20}, {21, 32, 40}, {40, 48, 40}, {104, 112, 120}};
  // Both inputs contain a zero byte, so code that took one for the end of the string would differ.
  str bin_secret = bytes_from(0, 48), bin_seed = str("key expansion") + bytes_from(250, 12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    str m = p_md5(bin_secret, bin_seed, c.length);
    str s = p_sha1(bin_secret, bin_seed, c.length);
    EXPECT_EQ(m.length(), c.md5_bytes);
    EXPECT_EQ(s.length(), c.sha1_bytes);
    EXPECT_TRUE(m.equals(p_hash_reference(hmac_md5, bin_secret, bin_seed, c.length), true));
    EXPECT_TRUE(s.equals(p_hash_reference(hmac_sha1, bin_secret, bin_seed, c.length), true));
  }
}

// The one-pass seal gives what the MAC, the padding and CBC give one after
// the other, at lengths around the cipher's and the hash's blocks (the
// hash's blocks start 51 bytes into the fragment), chained over records,
// with AES-128 and AES-256, with and without the processor's instructions,
// and with a key over 64 bytes.
TEST(HmacSha1AesCbcSeal, MatchesMacThenEncrypt) {
  for (bool instructions : {true, false}) {
    aes_allow_instructions(instructions);
    crypto_detail::sha1_allow_instructions(instructions);
    for (int aes_bytes : {16, 32}) {
      for (const str& key : {bytes_from(1, 20), bytes_from(3, 80)}) {
        aes_context aes;
        ASSERT_EQ(aes_set_key(aes, bytes_from(9, aes_bytes)), 1);
        // Two copies of one IV, one for each method. Neither is reset between lengths, so each
        // record starts from the last ciphertext block of the one before, and both methods must
        // stay in step.
        uint8_t iv_a[16] = {5}, iv_b[16] = {5};
        const str head = bytes_from(40, 13);
        // With 13 head bytes, the hash's first block closes after 51 fragment bytes and the next
        // two after 115 and 179. Other lengths sit beside multiples of the cipher's 16 bytes.
        for (int n : {0, 1, 15, 16, 17, 50, 51, 63, 64, 65, 114, 115, 116, 127, 179, 1000, 16000, 16383, 16384}) {
          SCOPED_TRACE(testing::Message() << "instructions " << instructions << ", AES key " << aes_bytes
                                          << ", MAC key " << key.length() << ", length " << n);
          // The 36 spare bytes are the most a record can grow: 20 for the MAC and up to 16 for
          // padding.
          std::string a(size_t(n) + 36, '\0'), b;
          for (int i = 0; i < n; ++i) a[size_t(i)] = char(i * 7 + n);
          b = a;
          str mac = hmac_sha1(key, head, str(a.data(), n));
          memcpy(&a[size_t(n)], mac.data(), 20);
          // pad + 1 bytes are written, each holding pad. For n = 0, 20 % 16 is 4, so pad is 11 and
          // 12 bytes bring the length to 32. At least one byte is added; when n + 20 is already a
          // multiple of 16, pad is 15 and a whole block follows.
          const int pad = 15 - (n + 20) % 16;
          memset(&a[size_t(n) + 20], pad, size_t(pad) + 1);
          const int length = n + 20 + pad + 1;
          aes_cbc_encrypt(aes, iv_a, reinterpret_cast<uint8_t*>(a.data()), length);
          EXPECT_EQ(hmac_sha1_aes_cbc_seal(key, head, reinterpret_cast<uint8_t*>(b.data()), n, aes, iv_b), length);
          EXPECT_EQ(a.substr(0, size_t(length)), b.substr(0, size_t(length)));
          EXPECT_EQ(memcmp(iv_a, iv_b, 16), 0);
        }
      }
    }
  }
  aes_allow_instructions(true);
  crypto_detail::sha1_allow_instructions(true);
}

// Known answers (HMAC-SHA1 and AES-CBC computed apart, by another
// implementation): the SHA-1 of the sealed body and its last block, the
// chaining value left behind, on both paths.
TEST(HmacSha1AesCbcSeal, KnownAnswers) {
  struct {
    int aes_bytes;
    const char* body_sha1;
    const char* last_block;
  } cases[] = {
      {16, "8b72b3f548628757afcd10362718b7e3f1061fd0", "5cfae3b870a2b78b695c560311411e4e"},
      {32, "ed1074fd101be277c5576cc39c08b211eccf9b23", "ffaa0a11ee712ff306695c5380639d6c"},
  };
  // 300 + 20 is a multiple of 16, so the padding takes a full block and the length is 336, which
  // uses the buffer to its last byte.
  const int n = 300;
  for (bool instructions : {true, false}) {
    aes_allow_instructions(instructions);
    crypto_detail::sha1_allow_instructions(instructions);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "instructions " << instructions << ", AES key " << c.aes_bytes);
      aes_context aes;
      ASSERT_EQ(aes_set_key(aes, bytes_from(9, c.aes_bytes)), 1);
      uint8_t iv[16] = {5};
      std::string body(size_t(n) + 36, '\0');
      for (int i = 0; i < n; ++i) body[size_t(i)] = char(i * 7 + n);
      const int length =
          hmac_sha1_aes_cbc_seal(bytes_from(1, 20), bytes_from(40, 13), reinterpret_cast<uint8_t*>(body.data()), n,
                                 aes, iv);
      ASSERT_EQ(length, 336);
      EXPECT_STREQ(hex(sha1_digest(str(body.data(), length))).c_str(), c.body_sha1);
      EXPECT_STREQ(hex(str(body.data() + length - 16, 16)).c_str(), c.last_block);
      // CBC carries the last ciphertext block into the next record, so iv must end up equal to it.
      EXPECT_STREQ(hex(str(reinterpret_cast<const char*>(iv), 16)).c_str(), c.last_block);
    }
  }
  aes_allow_instructions(true);
  crypto_detail::sha1_allow_instructions(true);
}

// The instruction path and the portable path seal random records of every
// length up to a few hash blocks, and some long ones, to the same bytes,
// one record after another on the same chain.
TEST(HmacSha1AesCbcSeal, PathsAgreeOnRandomRecords) {
  // The fixed seed repeats the same records on each run, so a failure can be replayed from the
  // length it prints.
  std::mt19937 rng(55);
  auto random_bytes = [&](int n) {
    str s;
    for (int i = 0; i < n; ++i) s.append(char(rng()));
    return s;
  };
  std::vector<int> lengths;
  for (int n = 0; n <= 300; ++n) lengths.push_back(n);
  for (int i = 0; i < 20; ++i) lengths.push_back(int(rng() % 16385));
  for (int aes_bytes : {16, 32}) {
    SCOPED_TRACE(aes_bytes);
    aes_context aes;
    ASSERT_EQ(aes_set_key(aes, random_bytes(aes_bytes)), 1);
    const str key = random_bytes(20);
    uint8_t iv_fast[16], iv_portable[16];
    const str iv = random_bytes(16);
    memcpy(iv_fast, iv.data(), 16);
    memcpy(iv_portable, iv.data(), 16);
    for (int n : lengths) {
      const str head = random_bytes(13);
      // The seal overwrites its input, so portable must be copied from fast before the first call.
      std::string fast = std::string(random_bytes(n).view()) + std::string(36, '\0'), portable = fast;
      aes_allow_instructions(true);
      crypto_detail::sha1_allow_instructions(true);
      const int a = hmac_sha1_aes_cbc_seal(key, head, reinterpret_cast<uint8_t*>(fast.data()), n, aes, iv_fast);
      aes_allow_instructions(false);
      crypto_detail::sha1_allow_instructions(false);
      const int b =
          hmac_sha1_aes_cbc_seal(key, head, reinterpret_cast<uint8_t*>(portable.data()), n, aes, iv_portable);
      // The two chains would stay apart after one wrong record, so the first mismatch ends the
      // test instead of failing again at later lengths.
      ASSERT_EQ(a, b) << n;
      ASSERT_TRUE(fast.compare(0, size_t(a), portable, 0, size_t(b)) == 0) << n;
      ASSERT_EQ(memcmp(iv_fast, iv_portable, 16), 0) << n;
    }
  }
  aes_allow_instructions(true);
  crypto_detail::sha1_allow_instructions(true);
}

}  // namespace
