// Known answers for MD5, MD4, SHA-1, CRC-32 and the HTTP Digest response.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/encode.h"
#include "crypto/digest.h"
#include "crypto/digest_ctx.h"

namespace {

// Checks the digests, CRC-32 and HTTP Digest responses against known answers or values built step
// by step. Raw digests are turned into lower-case hex before they are compared. Two tests run
// SHA-1 with the processor's instructions switched on and then off. That switch is global, so they
// turn it back on at the end for the tests that follow. The Digest response tests assemble the
// hashed text by hand and rely on md5_hex, which the MD5 suite checks.
str hex(const str& bytes) { return hex_encode(bytes); }

// i*7 mod 256 for i < n: inputs around the padding boundaries.
str pattern(int n) {
  str s;
  // Since 7 is odd, no value repeats within 256 bytes: the string starts 0, 7, 14 and first wraps
  // at i = 37, where 259 mod 256 gives 3. The leading zero byte also catches code that measures
  // its input as a C string.
  for (int i = 0; i < n; ++i) s.append(char(i * 7 % 256));
  return s;
}

struct vector_case {
  const char* input;
  const char* md5;
  const char* md4;
};

// RFC 1321 A.5 and RFC 1320 A.5 test suites (same inputs).
const vector_case kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
     "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f", "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(Digest, Md5AndMd4RfcSuites) {
  for (const auto& c : kRfcSuite) {
    SCOPED_TRACE(c.input);
    str in(c.input);
    str raw = md5(in);
    EXPECT_EQ(raw.length(), 16);
    EXPECT_STREQ(hex(raw).c_str(), c.md5);
    EXPECT_STREQ(md5_hex(in).c_str(), c.md5);
    EXPECT_STREQ(hex(md4(in)).c_str(), c.md4);
  }
}

TEST(Digest, Sha1FipsVectors) {
  struct {
    str input;
    const char* sha1;
  } cases[] = {
      {str(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {str("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {str('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // Both with the processor's SHA instructions (where it has them) and
  // without.
  for (bool instructions : {true, false}) {
    // The checks below are EXPECT, not ASSERT: a mismatch does not leave the test before the
    // switch is set back.
    crypto_detail::sha1_allow_instructions(instructions);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sha1);
      str raw = sha1_digest(c.input);
      EXPECT_EQ(raw.length(), 20);
      EXPECT_STREQ(hex(raw).c_str(), c.sha1);
    }
  }
  crypto_detail::sha1_allow_instructions(true);
}

TEST(Digest, Sha256FipsVectors) {
  struct {
    str input;
    const char* sha256;
  } cases[] = {
      {str(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {str("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {str('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sha256);
    str raw = sha256_digest(c.input);
    EXPECT_EQ(raw.length(), 32);
    EXPECT_STREQ(hex(raw).c_str(), c.sha256);
    // The same bytes in uneven pieces, across block edges.
    sha256_stream stream;
    // Pieces run 1, 4, 13, 40, 24, 73 and so on. The step moves at by the current piece before
    // computing the next, and the + 1 keeps a piece from being empty, which would stall the loop.
    // The fifth piece covers bytes 58 to 81 and so crosses the 64-byte edge. min trims the last
    // piece, and the empty input gets no update at all.
    for (int at = 0, piece = 1; at < c.input.length(); at += piece, piece = piece * 3 % 97 + 1)
      stream.update(c.input.data() + at, static_cast<size_t>(std::min(piece, c.input.length() - at)));
    EXPECT_STREQ(hex(stream.digest()).c_str(), c.sha256);
  }
}

// Lengths that need one or two padding blocks, and inputs with zero bytes.
TEST(Digest, PaddingBoundaries) {
  // Padding adds one marker byte and an eight-byte length: 55 + 1 + 8 fills a 64-byte block
  // exactly, while 56 spills into a second. 119 and 120 repeat that one block later (64 + 55, 64 +
  // 56), and 63, 64, 65 and 128 sit on or beside a block edge.
  struct {
    int n;
    const char* md5;
    const char* sha1;
  } cases[] = {
      {55, "8d24280288a696559fd8d5aa1b6d8c6e", "aecd1643c9903b9bae8cb94f53c50f8a4e18605b"},
      {56, "ef2c72b7254c92459e498eddd4ace573", "f5d65c621c02cc8e785159feff8088e3072da1bc"},
      {63, "c4c8c6d513f4e1604eb18508a1769364", "4952f0fe097e4d6410ae9eab4855aa836caf3bff"},
      {64, "a2fcb39a253b9b785b1f97518fa37683", "1e17ae1fc093e5daca033553c97a5192ca164486"},
      {65, "e49fe82d0bb12967a196c85de313e446", "ac44f5dbe3e9b5d2733fc9537fcad715c3c20bc3"},
      {119, "1640deea49ebb258ec6ede18d4b2d2d7", "b4a4e69060d0b1e7e8ebbf7041a4211c63438b57"},
      {120, "05f879f7b542a7ebf0605adff67d4423", "b651390c2996406336a3f6647e4b590c18cdd6f8"},
      {128, "fe942895e9aae953f3e246e5fd00739d", "516846cd40bd1fe431119c3b0a0f362957992ee8"},
  };
  for (bool instructions : {true, false}) {
    crypto_detail::sha1_allow_instructions(instructions);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.n);
      str in = pattern(c.n);
      EXPECT_STREQ(md5_hex(in).c_str(), c.md5);
      EXPECT_STREQ(hex(sha1_digest(in)).c_str(), c.sha1);
    }
  }
  crypto_detail::sha1_allow_instructions(true);
}

TEST(Digest, EarlierResultsKeepTheirValue) {
  str first = sha1_digest(str("abc"));
  str copy = first;
  // These calls would overwrite first if sha1_digest handed out a buffer it reuses; a returned
  // value must stay good after later digests.
  for (int i = 0; i < 3; ++i) (void)sha1_digest(pattern(100 + i));
  EXPECT_STREQ(hex(first).c_str(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_TRUE(first.equals(copy, true));
}

TEST(Digest, Crc32) {
  EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 100), 0u);
  EXPECT_EQ(crc32("abc", 0), 0u);
  EXPECT_EQ(crc32("a", 1), 0xE8B7BE43u);
  // Lengths that end the eight-byte rounds at every offset agree with the
  // byte-by-byte definition.
  str data = pattern(77);
  for (int n = 1; n <= data.length(); ++n) {
    // The reference starts afresh for each n: the register begins as all ones, takes each byte
    // into its low end, shifts right with the reflected polynomial and is inverted at the end.
    unsigned c = 0xffffffffu;
    for (int i = 0; i < n; ++i) {
      c ^= static_cast<unsigned char>(data[i]);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    EXPECT_EQ(crc32(data.data(), unsigned(n)), c ^ 0xffffffffu) << n;
  }
}

// RFC 2617, 3.5.
TEST(HttpDigest, RfcExample) {
  // Every argument here is a str, so the compiler would not notice two swapped. This vector fixes
  // the order as nonce, user, realm, password, method, URI, qop, nonce count and cnonce.
  str r = md5_digest_response(str("dcd98b7102dd2f0e8b11d0f600bfb0c093"), str("Mufasa"),
                              str("testrealm@host.com"), str("Circle Of Life"), str("GET"),
                              str("/dir/index.html"), str("auth"), str("00000001"),
                              str("0a4f113b"));
  EXPECT_STREQ(r.c_str(), "6629fae49393a05397450978507c4ef1");
}

TEST(HttpDigest, QopForms) {
  str nonce("n0nce"), method("REGISTER"), uri("sip:example.com");
  str ha1 = md5_hex(str("alice:example.com:secret"));
  str ha2 = md5_hex(method + ":" + uri);
  struct {
    const char* qop;
    const char* nc;
    const char* cnonce;
    // The text whose MD5 is the expected response. With a qop it is HA1, nonce, nc, cnonce, qop
    // and HA2 joined by colons; without one, only HA1, nonce and HA2.
    str hashed;
  } cases[] = {
      // Empty qop: RFC 2069 form, nc and cnonce ignored.
      {"", "00000001", "abc", ha1 + ":" + nonce + ":" + ha2},
      {"", "", "", ha1 + ":" + nonce + ":" + ha2},
      {"auth", "00000001", "abc", ha1 + ":" + nonce + ":00000001:abc:auth:" + ha2},
      // Empty cnonce: two colons in a row.
      {"auth", "00000002", "", ha1 + ":" + nonce + ":00000002::auth:" + ha2},
      // The qop text is inserted as passed.
      {"auth,auth-int", "1", "c", ha1 + ":" + nonce + ":1:c:auth,auth-int:" + ha2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qop);
    str expect = md5_hex(c.hashed);
    EXPECT_STREQ(md5_digest_response_from_ha1(nonce, ha1, method, uri, str(c.qop), str(c.nc),
                                              str(c.cnonce)).c_str(),
                 expect.c_str());
    EXPECT_STREQ(md5_digest_response(nonce, str("alice"), str("example.com"), str("secret"), method,
                                     uri, str(c.qop), str(c.nc), str(c.cnonce)).c_str(),
                 expect.c_str());
  }
  // A given HA1 keeps its letter case.
  str upper;
  // HA1 enters the hash as text, so upper-case letters give a different response from the same
  // digest in lower case. Code that lowered it first would fail here.
  for (int i = 0; i < ha1.length(); ++i) upper.append(char(toupper(ha1[i])));
  EXPECT_STREQ(md5_digest_response_from_ha1(nonce, upper, method, uri, str(), str(), str()).c_str(),
               md5_hex(upper + ":" + nonce + ":" + ha2).c_str());
}

}  // namespace
