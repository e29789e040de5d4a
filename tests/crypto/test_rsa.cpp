// RSA keys, operations and encodings, modular exponentiation on hex text,
// and the DER codecs. openssl is the independent reader of what we write.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bigint_util.h"
#include "core/encode.h"
#include "crypto/der.h"
#include "crypto/digest.h"
#include "crypto/modexp.h"
#include "crypto/rsa.h"
#include "crypto/rsa_encode.h"
#include "run_util.h"

namespace {

str unhex(const char* h) { return hex_decode(str(h)); }
str hex(const str& b) { return hex_encode(b, true); }

std::string big_hex(const bigint& v) { return hex_of(&v); }

// One 1024-bit key for the whole suite; generating it is the slow part.
const rsa_key& test_key() {
  static rsa_key key;
  static bool made = false;
  if (!made) {
    made = rsa_generate_key(3, 128, 65537, key) == 1;
  }
  return key;
}

TEST(Der, ElementsAndSubelements) {
  der_element e(unhex("020105"));
  EXPECT_EQ(e.number, 2);
  EXPECT_EQ(e.tag_class, 0);
  EXPECT_EQ(e.constructed, 0);
  EXPECT_EQ(e.length, 1);
  EXPECT_STREQ(hex(e.content).c_str(), "05");

  str long_form = unhex("3082010A") + str('x', 266);
  der_element l(long_form);
  EXPECT_EQ(l.length, 266);
  EXPECT_EQ(l.content.length(), 266);
  EXPECT_EQ(der_length(unhex("0484000001"), 1), 256);

  der_element null(unhex("0500"));
  EXPECT_TRUE(null.content.empty());

  der_element seq(unhex("3006020101020102"));
  list<str> subs = get_subelements(seq);
  ASSERT_EQ(subs.size(), 2);
  EXPECT_STREQ(hex(subs.front()).c_str(), "020101");
  EXPECT_STREQ(hex(*(++subs.begin())).c_str(), "020102");
  EXPECT_TRUE(seq.content.empty());
  der_element prim(unhex("020105"));
  EXPECT_TRUE(get_subelements(prim).empty());
  EXPECT_EQ(get_type(str()), 5);

  // Hostile lengths: cut at the end, never a loop or a read past the data.
  for (const char* bad : {"3005020401", "30060284FFFFFFFF01", "3003028F01", "30040200020"}) {
    der_element b(unhex(bad));
    list<str> parts = get_subelements(b);
    EXPECT_LE(parts.size(), 2) << bad;
  }
}

TEST(Der, Encoding) {
  EXPECT_STREQ(hex(der_encode(4, str('a', 127)).substr(0, 2)).c_str(), "047F");
  EXPECT_STREQ(hex(der_encode(4, str('a', 128)).substr(0, 3)).c_str(), "048180");
  EXPECT_STREQ(hex(der_encode(4, str('a', 256)).substr(0, 4)).c_str(), "04820100");
  EXPECT_STREQ(hex(der_oid({1, 2, 840, 113549, 1, 1, 1})).c_str(), "06092A864886F70D010101");
  EXPECT_STREQ(hex(der_oid({2, 5, 4, 3})).c_str(), "0603550403");
  EXPECT_STREQ(hex(der_oid({1, 2, 128})).c_str(), "06032A8100");
  EXPECT_TRUE(der_oid({1}).empty());
  EXPECT_STREQ(hex(uint_to_bytes(258, 3)).c_str(), "000102");
  EXPECT_STREQ(hex(length_prefixed(str('z', 20), 2).substr(0, 2)).c_str(), "0014");
  EXPECT_EQ(read_be(unhex("0102"), 2, 0), 0u);  // the string must be longer than n
  EXPECT_EQ(read_be(unhex("010203"), 2, 0), 0x0102u);
}

TEST(ModexpHex, TextRules) {
  // 4^13 mod 497 = 445 = 0x1BD.
  str r;
  modexp_hex(r, str("04"), str("0d"), str("01F1"), 2);
  EXPECT_STREQ(hex(r).c_str(), "01BD");
  // The whole exponent counts (not only its first digits).
  const rsa_key& key = test_key();
  std::string p = big_hex(key.p), e_long = "0123456789";
  modexp_hex(r, str("02"), str(e_long.c_str()), str(("00" + p).c_str()), 65);
  big g("2"), x(e_long), P(p), y;
  ASSERT_EQ(bigint_pow_mod(&g, &x, &P, &y), BIGINT_OK);
  str expect;
  bigint_to_str(expect, y);
  while (expect.length() > 1 && expect[0] == 0) expect = expect.substr(1);
  EXPECT_TRUE(r.equals(expect, true));
  // Mixed case reads the same; a zero result is empty.
  str lower, upper;
  std::string pl = p;
  for (char& c : pl) c = char(tolower(c));
  modexp_hex(lower, str("03"), str("10001"), str(pl.c_str()), 65);
  modexp_hex(upper, str("03"), str("10001"), str(p.c_str()), 65);
  EXPECT_TRUE(lower.equals(upper, true));
  modexp_hex(r, str("00"), str("03"), str("0B"), 1);
  EXPECT_TRUE(r.empty());

  big v123("123"), zero;
  EXPECT_STREQ(hex(bigint_to_str(r, v123)).c_str(), "0123");
  EXPECT_STREQ(hex(bigint_to_str(r, zero)).c_str(), "00");
}

TEST(Rsa, GeneratedKeyIsConsistent) {
  rsa_key k;
  EXPECT_EQ(rsa_generate_key(3, 127, 65537, k), 0);
  EXPECT_EQ(rsa_generate_key(3, 513, 65537, k), 0);
  EXPECT_EQ(rsa_generate_key(3, 128, 65536, k), 0);
  EXPECT_EQ(rsa_generate_key(3, 128, 1, k), 0);

  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(rsa_generate_key(3, 128, 3, k), 1);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("keygen_1024_ms", int(ms));

  const rsa_key& key = test_key();
  ASSERT_EQ(key.type, RSA_KEY_PRIVATE_CRT);
  EXPECT_EQ(bigint_bit_length(&key.N), 1024);
  EXPECT_NE(bigint_compare(&key.p, &key.q), BIGINT_EQ);
  big n, p1, q1, l, ed, r, one("1");
  bigint_mul(&key.p, &key.q, &n);
  EXPECT_EQ(bigint_compare(&n, &key.N), BIGINT_EQ);
  bigint_sub(&key.p, &one, &p1);
  bigint_sub(&key.q, &one, &q1);
  bigint_lcm(&p1, &q1, &l);
  bigint_mul(&key.e, &key.d, &ed);
  bigint_mod(&ed, &l, &r);
  EXPECT_EQ(hex_of(&r), "1");
  bigint_mod(&key.qP, &key.p, &r);
  EXPECT_EQ(hex_of(&r), "1");
  bigint_mod(&key.qP, &key.q, &r);
  EXPECT_EQ(hex_of(&r), "0");
  bigint_mod(&key.pQ, &key.q, &r);
  EXPECT_EQ(hex_of(&r), "1");
  bigint_mod(&key.pQ, &key.p, &r);
  EXPECT_EQ(hex_of(&r), "0");

  str pem;
  rsa_key_to_der(pem, key, true, true);
  std::string path = write_temp_file("key.pem", pem);
  run_result check = run_command("openssl rsa -check -noout -in " + path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("RSA key ok"), std::string::npos) << check.output;
}

TEST(Rsa, PrimeSearch) {
  big n("3E9");  // 1001
  ASSERT_EQ(prime_search_up(n, 2), 1);
  EXPECT_EQ(hex_of(&n), "655");  // 1621: primes of the table are sieved out too
  struct {
    const char* hex;
    int prime;
  } cases[] = {{"2", 1}, {"653", 1}, {"655", 1}, {"657", 0}, {"1", 0}, {"0", 0},
               {"FFFFFFFFFFFFFFC5", 1}, {"FFFFFFFFFFFFFFC7", 0}};
  for (const auto& c : cases) {
    big v(c.hex);
    int is_prime = -1;
    ASSERT_EQ(prime_test(v, is_prime), 1);
    EXPECT_EQ(is_prime, c.prime) << c.hex;
  }
  big q;
  ASSERT_EQ(prime_from_random(q, -16, 0), 1);
  EXPECT_EQ(q.digits[0] & 3, 3u);
  EXPECT_EQ(prime_from_random(q, 1, 0), 0);
  EXPECT_EQ(prime_from_random(q, 257, 0), 0);
}

TEST(Rsa, KeysFromNumbersAndBlobs) {
  rsa_key k;
  // 3 divides 7 - 1: no inverse of e.
  EXPECT_EQ(rsa_key_from_primes(str("3"), str("7"), str("B"), k), 0);
  EXPECT_EQ(k.N.used, 0);
  ASSERT_EQ(rsa_key_from_primes(str("11"), str("3D"), str("35"), k), 1);  // e 17, p 61, q 53
  EXPECT_EQ(hex_of(&k.N), "CA1");  // 3233
  EXPECT_EQ(hex_of(&k.d), "AC1");  // 2753 = 17^-1 mod 3120

  const rsa_key& key = test_key();
  unsigned char blob[4096];
  int size = sizeof blob;
  ASSERT_EQ(rsa_key_export(blob, size, 2, key), 1);
  rsa_key back;
  ASSERT_EQ(rsa_key_import(blob, size, back), 1);
  const bigint* a[] = {&key.e, &key.d, &key.N, &key.qP, &key.pQ, &key.dP, &key.dQ, &key.p, &key.q};
  const bigint* b[] = {&back.e, &back.d, &back.N, &back.qP, &back.pQ, &back.dP, &back.dQ, &back.p, &back.q};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bigint_compare(a[i], b[i]), BIGINT_EQ) << i;
  EXPECT_EQ(rsa_key_import(blob, size - 1, back), 0);
  int small = 10;
  EXPECT_EQ(rsa_key_export(blob, small, 2, key), 0);

  rsa_key pub;
  pub.type = RSA_KEY_PUBLIC;
  ASSERT_EQ(rsa_public_key_from_hex(str("10001"), str(big_hex(key.N).c_str()), pub), 1);
  EXPECT_EQ(pub.type, RSA_KEY_PUBLIC);
  EXPECT_EQ(bigint_compare(&pub.N, &key.N), BIGINT_EQ);
  EXPECT_EQ(pub.d.used, 0);

  str N, e, d, p, q;
  rsa_key_components(key, N, e, d, p, q);
  EXPECT_EQ(N[0], 0);
  EXPECT_EQ(N.length(), 129);
  EXPECT_STREQ(hex(e).c_str(), "010001");
}

TEST(Rsa, OperationsAndSignatures) {
  const rsa_key& key = test_key();
  str digest = sha1_digest(str("abc")), sig, rec;
  rsa_sha1_sign(sig, digest, key);
  ASSERT_EQ(sig.length(), 128);
  rsa_public_op(rec, sig, key);
  str expect = str(char(1), 1) + str(char(0xFF), 90) + str(char(0), 1) + unhex("3021300906052B0E03021A05000414") + digest;
  EXPECT_TRUE(rec.equals(expect, true));
  EXPECT_TRUE(rsa_verify_pkcs1(sig, digest, "sha1", key));

  // A block that only ends with the digest is not a valid signature.
  str forged = str(char(1), 1) + str(char(0xFF), 105) + str(char(0), 1) + digest;
  str forged_sig;
  rsa_sign_block_type1(forged_sig, str(char(0xAB), 70) + digest, key);
  EXPECT_FALSE(rsa_verify_pkcs1(forged_sig, digest, "sha1", key));
  str bad = sig;
  bad.set_at(100, char(bad[100] ^ 1));
  EXPECT_FALSE(rsa_verify_pkcs1(bad, digest, "sha1", key));
  EXPECT_FALSE(rsa_verify_pkcs1(sig, md5(str("abc")), "md5", key));

  str data36(char(0x5A), 36), t1;
  rsa_sign_block_type1(t1, data36, key);
  rsa_public_op(rec, t1, key);
  EXPECT_TRUE(rec.equals(str(char(1), 1) + str(char(0xFF), 89) + str(char(0), 1) + data36, true));

  rsa_key pub = key;
  pub.type = RSA_KEY_PUBLIC;
  str out("x");
  rsa_private_op(out, data36.data(), data36.length(), pub);
  EXPECT_TRUE(out.empty());

  // x = N is processed (result 0), x = N + 1 is refused; a small output
  // buffer is refused without writing.
  unsigned char nb[130], res[256];
  int nlen = bigint_byte_size(&key.N);
  bigint_to_bytes(&key.N, nb);
  int size = sizeof res;
  EXPECT_EQ(rsa_modexp(nb, nlen, res, size, 1, key), 1);
  EXPECT_EQ(size, 0);
  big n1;
  bigint_add_digit(&key.N, 1, &n1);
  bigint_to_bytes(&n1, nb);
  size = sizeof res;
  EXPECT_EQ(rsa_modexp(nb, nlen, res, size, 1, key), 0);
  str msg(char(0x33), 100);
  size = 10;
  res[0] = 0xEE;
  EXPECT_EQ(rsa_modexp(reinterpret_cast<const unsigned char*>(msg.data()), 100, res, size, 0, key), 0);
  EXPECT_EQ(res[0], 0xEE);
  // Private then public gives the message back, with and without CRT.
  str c, m;
  rsa_private_op(c, msg.data(), msg.length(), key);
  rsa_public_op(m, c, key);
  EXPECT_TRUE(m.equals(msg, true));
  rsa_key plain = key;
  plain.type = RSA_KEY_PRIVATE;
  str c2;
  rsa_private_op(c2, msg.data(), msg.length(), plain);
  EXPECT_TRUE(c2.equals(c, true));
}

TEST(Rsa, TripleLengthSignatureBlob) {
  const rsa_key& key = test_key();
  str digest = sha1_digest(str("abc")), blob;
  rsa_sign_triple(blob, digest, key);
  ASSERT_EQ(blob.length(), 8 + 128);
  EXPECT_STREQ(hex(blob.left(8)).c_str(), "8200000200000080");
  int valid = -1;
  EXPECT_EQ(rsa_verify_triple(blob, digest, valid, key), 1);
  EXPECT_EQ(valid, 1);
  // The public-key result is the signature padding around the digest.
  str rec;
  rsa_public_op(rec, blob.substr(8), key);
  EXPECT_TRUE(rec.equals(str(char(0xFF), 20) + digest + str(char(0xFF), 20), true));

  struct {
    const char* what;
    str blob;
    str digest;
  } refused[] = {
      {"other digest", blob, sha1_digest(str("abd"))},
      {"version above 0x82", str(char(0x83), 1) + blob.substr(1), digest},
      {"subsection 0", blob.left(3) + str(char(0), 1) + blob.substr(4), digest},
      {"length off by one", blob.left(7) + str(char(0x7F), 1) + blob.substr(8), digest},
      {"cut short", blob.left(blob.length() - 1), digest},
      {"damaged signature", blob.left(60) + str(char(blob[60] ^ 1), 1) + blob.substr(61), digest},
  };
  for (const auto& r : refused) {
    valid = -1;
    EXPECT_EQ(rsa_verify_triple(r.blob, r.digest, valid, key), 0) << r.what;
    EXPECT_EQ(valid, 0) << r.what;
  }
  // Digests under 16 bytes, and public keys, cannot sign.
  str out("x");
  EXPECT_TRUE(rsa_sign_triple(out, str(char(1), 15), key).empty());
  rsa_key pub = key;
  pub.type = RSA_KEY_PUBLIC;
  EXPECT_TRUE(rsa_sign_triple(out, digest, pub).empty());
}

TEST(Rsa, TripleLengthPaddings) {
  const unsigned char data[4] = {1, 2, 3, 4};
  unsigned char padded[12], back[4];
  EXPECT_EQ(rsa_triple_pad_signature(data, 4, padded, 11), 0);
  ASSERT_EQ(rsa_triple_pad_signature(data, 4, padded, 12), 12);
  EXPECT_EQ(rsa_triple_unpad_signature(padded, 12, back, 3), 0);
  ASSERT_EQ(rsa_triple_unpad_signature(padded, 12, back, 4), 4);
  EXPECT_EQ(memcmp(back, data, 4), 0);
  padded[11] = 0xFE;
  EXPECT_EQ(rsa_triple_unpad_signature(padded, 12, back, 4), 0);

  ASSERT_EQ(rsa_triple_pad_encryption(data, 4, padded, 12), 12);
  EXPECT_EQ(padded[0], 0xFF);
  EXPECT_EQ(padded[11], 0xFF);
  EXPECT_EQ(memcmp(padded + 4, data, 4), 0);
  ASSERT_EQ(rsa_triple_unpad_encryption(padded, 12, back, 4), 4);
  EXPECT_EQ(memcmp(back, data, 4), 0);
  EXPECT_EQ(rsa_triple_unpad_encryption(padded, 11, back, 4), 0);
  EXPECT_EQ(rsa_triple_pad_encryption(data, 0, padded, 12), 0);
}

TEST(RsaEncode, DerPemAndRequests) {
  const rsa_key& key = test_key();
  str der;
  rsa_key_to_der(der, key, false, false);
  EXPECT_STREQ(hex(der.substr(0, 7)).c_str(), "30818902818100");
  EXPECT_STREQ(hex(der.right(5)).c_str(), "0203010001");

  str pem;
  rsa_key_to_der(pem, key, true, true);
  EXPECT_EQ(pem.find(str("\r\n")), str("-----BEGIN RSA PRIVATE KEY-----").length());
  int crlf = 0;
  for (int i = 0; i + 1 < pem.length(); ++i) crlf += pem[i] == '\r' && pem[i + 1] == '\n';
  EXPECT_EQ(crlf, 2);
  EXPECT_TRUE(pem.ends_with(str("-----END RSA PRIVATE KEY-----"), true));

  // A value whose top bit is set gets a zero byte in front.
  big top("80"), low("7F");
  EXPECT_STREQ(hex(der_integer(top)).c_str(), "02020080");
  EXPECT_STREQ(hex(der_integer(low)).c_str(), "02017F");

  str spki;
  EXPECT_TRUE(rsa_public_key_info(spki, nullptr).empty());
  rsa_public_key_info(spki, &key);
  run_result pub = run_command("openssl pkey -pubin -inform DER -noout -in " + write_temp_file("spki.der", spki));
  EXPECT_EQ(pub.status, 0) << pub.output;

  str csr;
  rsa_certificate_request(csr, str("phone-0001.example"), key);
  std::string path = write_temp_file("req.der", csr);
  run_result verify = run_command("openssl req -inform DER -in " + path + " -verify -noout -subject");
  EXPECT_EQ(verify.status, 0) << verify.output;
  EXPECT_NE(verify.output.find("phone-0001.example"), std::string::npos) << verify.output;
}

// An openssl key and signature: its public key read from PEM (both
// armours) and base64 DER, and a SHA-256 signature verified.
TEST(RsaEncode, OpensslPublicKeyAndSha256Signature) {
  std::string dir = ::testing::TempDir() + std::to_string(getpid()) + "_sig";
  std::string key = dir + ".key", pub = dir + ".pub", rsa_pub = dir + ".rsapub", data = dir + ".data", sig = dir + ".sig";
  std::string cmd = "openssl genrsa -out " + key + " 2048 && openssl rsa -in " + key + " -pubout -out " + pub +
                    " && openssl rsa -in " + key + " -RSAPublicKey_out -out " + rsa_pub + " && printf 'firmware' > " +
                    data + " && openssl dgst -sha256 -sign " + key + " -out " + sig + " " + data;
  run_result made = run_command(cmd);
  ASSERT_EQ(made.status, 0) << made.output;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return str(s.data(), static_cast<int>(s.size()));
  };
  str pem = slurp(pub);
  str signature = slurp(sig);
  for (const str& text : {pem, slurp(rsa_pub)}) {
    rsa_key k;
    ASSERT_EQ(rsa_public_key_from_text(text, k), 1) << text.c_str();
    EXPECT_TRUE(rsa_verify_pkcs1(signature, sha256_digest(str("firmware")), "sha256", k));
    EXPECT_FALSE(rsa_verify_pkcs1(signature, sha256_digest(str("firmwarf")), "sha256", k));
  }
  // The bare base64 of the DER, and texts that hold no key.
  str body;
  for (const str& line : pem.tokenize("\r\n", str(), true))
    if (!line.starts_with("-----")) body += line;
  rsa_key k;
  EXPECT_EQ(rsa_public_key_from_text(body, k), 1);
  EXPECT_EQ(rsa_public_key_from_text(str(), k), 0);
  EXPECT_EQ(rsa_public_key_from_text(str("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"), k), 0);
  run_command("rm -f " + key + " " + pub + " " + rsa_pub + " " + data + " " + sig);
}

}  // namespace
