// The constant-time Montgomery arithmetic and the RSA private operation on
// it: results against python3's pow and the general exponentiation, and
// RSA results against openssl's on the same keys.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "bigint_util.h"
#include "core/encode.h"
#include "crypto/montgomery.h"
#include "crypto/rsa.h"
#include "crypto/rsa_private.h"
#include "run_util.h"

namespace {

std::string random_hex_digits(std::mt19937_64& gen, int bits, bool odd) {
  std::string s;
  int top = bits % 4 == 0 ? 4 : bits % 4;
  s += "0123456789ABCDEF"[(gen() & ((1u << top) - 1)) | (1u << (top - 1))];
  for (int i = 0; i < (bits - top) / 4; ++i) s += "0123456789ABCDEF"[gen() & 15];
  if (odd) s.back() = "1133557799BBDDFF"[s.back() <= '9' ? s.back() - '0' : s.back() - 'A' + 10];
  return s;
}

// Lines "g x p y" that python3 finds wrong, by line number.
std::string python_disagrees(const std::string& lines) {
  std::string dir = ::testing::TempDir(), tag = std::to_string(getpid());
  std::string data = dir + "mont_cases_" + tag + ".txt";
  std::ofstream(data) << lines;
  run_result r = run_command("python3 -c \"import sys\nbad=[]\nfor n,l in enumerate(open(sys.argv[1])):\n"
                             "  g,x,p,y=[int(v,16) for v in l.split()]\n  bad+=[] if pow(g,x,p)==y else [str(n)]\n"
                             "print(' '.join(bad))\" " +
                             data);
  if (r.status != 0) return "python3 failed: " + r.output;
  while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == ' ')) r.output.pop_back();
  return r.output;
}

TEST(Montgomery, KnownValuesAndRefusals) {
  struct {
    const char *g, *x, *p, *expect;
  } cases[] = {
      {"4", "D", "1F1", "1BD"},  // 4^13 mod 497 = 445
      {"5", "0", "7", "1"},       // x = 0
      {"0", "5", "B", "0"},       // g = 0
      {"6", "2", "7", "1"},       // (p - 1)^2
      {"2", "FFFFFFFFFFFFFFC4", "FFFFFFFFFFFFFFC5", "1"},  // 2^(p-1) for the prime 2^64 - 59
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFC5", "8CA14BDD07C260BC"},
      {"3", "40", "10000000000000001", "7932276122AA0D72"},  // 3^64 mod 2^64 + 1, two words
      {"-2", "3", "7", "6"},      // a base outside 0 .. p - 1 is reduced
  };
  for (const auto& c : cases) {
    big g(c.g), x(c.x), p(c.p), y;
    ASSERT_EQ(bigint_pow_mod_ct(&g, &x, &p, &y), BIGINT_OK) << c.g << "^" << c.x;
    big ref;
    ASSERT_EQ(bigint_pow_mod(&g, &x, &p, &ref), BIGINT_OK);
    EXPECT_EQ(hex_of(&y), hex_of(&ref)) << c.g << "^" << c.x << " mod " << c.p;
    EXPECT_EQ(hex_of(&y), c.expect) << c.g << "^" << c.x << " mod " << c.p;
  }
  big g("3"), x("5"), y("77");
  for (const char* bad : {"8", "1", "0", "-7"}) {
    big p(bad);
    EXPECT_EQ(bigint_pow_mod_ct(&g, &x, &p, &y), BIGINT_ERR_VALUE) << bad;
  }
  EXPECT_EQ(hex_of(&y), "77");  // untouched on refusal
  // An exponent wider than the modulus is refused, a modulus past 4096 bits
  // too.
  big p("F1"), wide("1FFFFFFFFFFFFFFFF");
  EXPECT_EQ(bigint_pow_mod_ct(&g, &wide, &p, &y), BIGINT_ERR_VALUE);
  big huge;
  bigint_power_of_two(&huge, 4096);
  bigint_add_digit(&huge, 1, &huge);
  EXPECT_EQ(bigint_pow_mod_ct(&g, &x, &huge, &y), BIGINT_ERR_VALUE);
}

TEST(Montgomery, RandomCasesAgreeWithPython) {
  std::mt19937_64 gen(20261230);
  std::ostringstream lines;
  // Word boundaries, the 52-bit digit forms (up to 2078 bits: one to five
  // vectors, their last digits full) and the words past them.
  const int mod_bits[] = {3,    63,   64,   65,   127,  414,  415,  521,  1023, 1024,
                          1025, 1246, 1536, 2047, 2048, 2078, 2079, 3072, 4096};
  for (int bits : mod_bits) {
    for (int i = 0; i < (bits > 2048 ? 2 : 4); ++i) {
      big p(random_hex_digits(gen, bits, true));
      big g(random_hex_digits(gen, bits, false)), x(random_hex_digits(gen, bits, false)), y, ref;
      ASSERT_EQ(bigint_mod(&g, &p, &g), BIGINT_OK);
      if (i == 1) bigint_sub_digit(&p, 1, &g);  // g = p - 1
      if (i == 2) bigint_sub_digit(&p, 1, &x);  // x all the way up
      if (i == 3) bigint_set_u32(&g, bits % 2);  // g = 0 or 1
      if (bigint_bit_length(&x) > bits) bigint_shift_bits_right(&x, bigint_bit_length(&x) - bits, &x, nullptr);
      ASSERT_EQ(bigint_pow_mod_ct(&g, &x, &p, &y), BIGINT_OK) << bits;
      ASSERT_EQ(bigint_pow_mod(&g, &x, &p, &ref), BIGINT_OK) << bits;
      EXPECT_EQ(hex_of(&y), hex_of(&ref)) << bits << " bits, case " << i;
      // The portable rows give the same as the processor's instructions.
      big portable;
      montgomery_allow_instructions(false);
      ASSERT_EQ(bigint_pow_mod_ct(&g, &x, &p, &portable), BIGINT_OK) << bits;
      montgomery_allow_instructions(true);
      EXPECT_EQ(hex_of(&portable), hex_of(&ref)) << bits << " bits, case " << i;
      lines << hex_of(&g) << " " << hex_of(&x) << " " << hex_of(&p) << " " << hex_of(&y) << "\n";
    }
  }
  EXPECT_EQ(python_disagrees(lines.str()), "");
}

// Two exponentiations at once give what each gives alone, with and without
// the processor's instructions: equal moduli of the CRT halves' sizes, and
// two of different lengths.
TEST(Montgomery, PairAgreesWithSingle) {
  std::mt19937_64 gen(20270101);
  const struct {
    int bits1, bits2;
  } cases[] = {{256, 256}, {512, 512}, {1024, 1024}, {1536, 1536}, {2048, 2048}, {1000, 1100}, {2048, 2100}};
  for (const auto& c : cases) {
    montgomery_modulus m1, m2;
    big p1(random_hex_digits(gen, c.bits1, true)), p2(random_hex_digits(gen, c.bits2, true));
    ASSERT_EQ(montgomery_set_modulus(m1, p1), BIGINT_OK);
    ASSERT_EQ(montgomery_set_modulus(m2, p2), BIGINT_OK);
    const int words = m1.words > m2.words ? m1.words : m2.words;
    for (int edge = 0; edge < 4; ++edge) {
      uint64_t wide[2 * MONTGOMERY_MAX_WORDS] = {}, b1[MONTGOMERY_MAX_WORDS], b2[MONTGOMERY_MAX_WORDS];
      uint64_t e1[MONTGOMERY_MAX_WORDS + 1] = {}, e2[MONTGOMERY_MAX_WORDS + 1] = {};
      big g1(random_hex_digits(gen, c.bits1 - 1, false)), g2(random_hex_digits(gen, c.bits2 - 1, false));
      if (edge == 1) bigint_set_u32(&g1, 0), bigint_sub_digit(&p2, 1, &g2);  // 0 and p - 1
      if (edge == 2) bigint_set_u32(&g1, 1), bigint_set_u32(&g2, 1);
      ASSERT_TRUE(words_from_bigint(wide, 2 * m1.words, g1));
      montgomery_to(m1, b1, wide);
      ASSERT_TRUE(words_from_bigint(wide, 2 * m2.words, g2));
      montgomery_to(m2, b2, wide);
      for (int j = 0; j <= words; ++j) e1[j] = gen(), e2[j] = edge == 3 ? ~uint64_t(0) : gen();
      uint64_t pair1[MONTGOMERY_MAX_WORDS], pair2[MONTGOMERY_MAX_WORDS];
      uint64_t one1[MONTGOMERY_MAX_WORDS], one2[MONTGOMERY_MAX_WORDS];
      uint64_t port1[MONTGOMERY_MAX_WORDS], port2[MONTGOMERY_MAX_WORDS];
      montgomery_pow_pair(m1, pair1, b1, e1, m2, pair2, b2, e2, words + 1);
      montgomery_pow(m1, one1, b1, e1, words + 1);
      montgomery_pow(m2, one2, b2, e2, words + 1);
      montgomery_allow_instructions(false);
      montgomery_pow_pair(m1, port1, b1, e1, m2, port2, b2, e2, words + 1);
      montgomery_allow_instructions(true);
      for (uint64_t* r : {pair1, one1, port1}) montgomery_from(m1, r, r);
      for (uint64_t* r : {pair2, one2, port2}) montgomery_from(m2, r, r);
      // The reference: the general exponentiation.
      big x1, x2, ref1, ref2, got;
      words_to_bigint(e1, words + 1, x1);
      words_to_bigint(e2, words + 1, x2);
      ASSERT_EQ(bigint_pow_mod(&g1, &x1, &p1, &ref1), BIGINT_OK);
      ASSERT_EQ(bigint_pow_mod(&g2, &x2, &p2, &ref2), BIGINT_OK);
      for (const uint64_t* r : {pair1, one1, port1}) {
        words_to_bigint(r, m1.words, got);
        EXPECT_EQ(hex_of(&got), hex_of(&ref1)) << c.bits1 << " bits, case " << edge;
      }
      for (const uint64_t* r : {pair2, one2, port2}) {
        words_to_bigint(r, m2.words, got);
        EXPECT_EQ(hex_of(&got), hex_of(&ref2)) << c.bits2 << " bits, case " << edge;
      }
    }
  }
}

// Single products and squares at the lengths the unrolled code takes (8,
// 16 and 32 words) and beside them, with and without the processor's
// instructions, against the general arithmetic: moduli with all-ones
// words, a lone top bit and random ones; operands 0, 1, m - 1, all-ones
// words and random.
TEST(Montgomery, ProductsAndSquaresAtEdges) {
  std::mt19937_64 gen(20270102);
  const auto power_of_two = [](int bits, int add) {
    big v;
    bigint_power_of_two(&v, bits);
    if (add < 0) bigint_sub_digit(&v, uint32_t(-add), &v);
    else bigint_add_digit(&v, uint32_t(add), &v);
    return hex_of(&v);
  };
  const std::string moduli[] = {power_of_two(1024, -1), power_of_two(1023, 1), power_of_two(961, 1),
                                random_hex_digits(gen, 1024, true), power_of_two(2048, -1),
                                power_of_two(2047, 1), random_hex_digits(gen, 2048, true),
                                random_hex_digits(gen, 1088, true), random_hex_digits(gen, 960, true),
                                power_of_two(512, -1), random_hex_digits(gen, 512, true)};
  for (const std::string& hex : moduli) {
    big p(hex);
    montgomery_modulus mod;
    ASSERT_EQ(montgomery_set_modulus(mod, p), BIGINT_OK);
    big ones, minus_one;
    bigint_power_of_two(&ones, 64 * mod.words);
    bigint_sub_digit(&ones, 1, &ones);
    ASSERT_EQ(bigint_mod(&ones, &p, &ones), BIGINT_OK);
    bigint_sub_digit(&p, 1, &minus_one);
    big random_value(random_hex_digits(gen, mod.bits - 1, false));
    const std::string operands[] = {"0", "1", hex_of(&minus_one), hex_of(&ones), hex_of(&random_value)};
    for (const std::string& ha : operands) {
      for (const std::string& hb : operands) {
        big a(ha), b(hb), want, got;
        ASSERT_EQ(bigint_mul(&a, &b, &want), BIGINT_OK);
        ASSERT_EQ(bigint_mod(&want, &p, &want), BIGINT_OK);
        for (bool instructions : {true, false}) {
          montgomery_allow_instructions(instructions);
          uint64_t wide[2 * MONTGOMERY_MAX_WORDS] = {}, ma[MONTGOMERY_MAX_WORDS], mb[MONTGOMERY_MAX_WORDS];
          uint64_t r[MONTGOMERY_MAX_WORDS];
          ASSERT_TRUE(words_from_bigint(wide, 2 * mod.words, a));
          montgomery_to(mod, ma, wide);
          ASSERT_TRUE(words_from_bigint(wide, 2 * mod.words, b));
          montgomery_to(mod, mb, wide);
          montgomery_mul(mod, r, ma, mb);
          montgomery_from(mod, r, r);
          words_to_bigint(r, mod.words, got);
          EXPECT_EQ(hex_of(&got), hex_of(&want)) << mod.bits << " bits: " << ha << " x " << hb << instructions;
          if (ha != hb) continue;
          // The square by itself: base^2 by the public exponentiation.
          big two("2");
          montgomery_pow_public(mod, r, ma, two);
          montgomery_from(mod, r, r);
          words_to_bigint(r, mod.words, got);
          EXPECT_EQ(hex_of(&got), hex_of(&want)) << mod.bits << " bits: " << ha << " squared" << instructions;
        }
        montgomery_allow_instructions(true);
      }
    }
  }
}

TEST(Montgomery, WordsAndBytes) {
  big a("123456789ABCDEF0FEDCBA9876543210AA"), back;
  uint64_t w[4];
  ASSERT_TRUE(words_from_bigint(w, 3, a));
  EXPECT_EQ(w[0], 0xDCBA9876543210AAull);
  EXPECT_EQ(w[1], 0x3456789ABCDEF0FEull);
  EXPECT_EQ(w[2], 0x12ull);
  words_to_bigint(w, 3, back);
  EXPECT_EQ(hex_of(&back), hex_of(&a));
  EXPECT_FALSE(words_from_bigint(w, 2, a));  // does not fit
  unsigned char bytes[20];
  words_to_bytes(w, 3, bytes, 20);
  EXPECT_EQ(std::string(hex_encode(str(reinterpret_cast<char*>(bytes), 20), true).c_str()),
            "000000123456789ABCDEF0FEDCBA9876543210AA");
  uint64_t again[3];
  words_from_bytes(again, 3, bytes, 20);
  EXPECT_EQ(again[0], w[0]);
  EXPECT_EQ(again[1], w[1]);
  EXPECT_EQ(again[2], w[2]);
}

// --- RSA ----------------------------------------------------------------

// The hex of an openssl-made number ("prime1:" and its indented lines).
std::string text_number(const std::string& text, const std::string& name) {
  size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) return "";
  at = text.find('\n', at + 1);
  std::string hex;
  for (size_t i = at; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' && i + 1 < text.size() && text[i + 1] != ' ') break;
    if (isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  return hex;
}

struct openssl_key {
  std::string path;
  rsa_key key;
};

// An openssl key of that size, read into ours from its p and q.
const openssl_key& key_of(int bits) {
  static std::map<int, openssl_key> keys;
  openssl_key& k = keys[bits];
  if (k.path.empty()) {
    k.path = temp_path("rsa" + std::to_string(bits) + ".pem");
    run_result made = run_command("openssl genrsa -out " + k.path + " " + std::to_string(bits) + " && openssl rsa -in " +
                                  k.path + " -noout -text");
    EXPECT_EQ(made.status, 0) << made.output;
    std::string e = "10001";
    rsa_key_from_primes(str(e.c_str()), str(text_number(made.output, "prime1").c_str()),
                        str(text_number(made.output, "prime2").c_str()), k.key);
  }
  return k;
}

// openssl's raw private-key (decrypt) or public-key (encrypt) result for
// the input.
std::string openssl_raw(const openssl_key& k, const std::string& input, bool is_public = false) {
  std::string in = write_temp_file("raw_in.bin", str(input.data(), int(input.size())));
  run_result r = run_command("openssl pkeyutl " + std::string(is_public ? "-encrypt" : "-decrypt") + " -inkey " +
                             k.path + " -pkeyopt rsa_padding_mode:none -in " + in + " | od -An -v -tx1 | tr -d ' \\n'");
  return r.status == 0 ? r.output : "failed: " + r.output;
}

std::string ours_raw(const rsa_key& key, const std::string& input, bool is_public = false) {
  unsigned char out[512];
  int size = sizeof out;
  if (!rsa_modexp(reinterpret_cast<const unsigned char*>(input.data()), int(input.size()), out, size,
                  is_public ? 1 : 0, key))
    return "refused";
  int k = bigint_byte_size(&key.N);
  std::string padded(size_t(k - size), '\0');
  padded.append(reinterpret_cast<char*>(out), size_t(size));
  return std::string(hex_encode(str(padded.data(), int(padded.size())), false).c_str());
}

TEST(RsaPrivate, AgreesWithOpenssl) {
  std::mt19937_64 gen(55);
  for (int bits : {1024, 2048, 4096}) {
    const openssl_key& k = key_of(bits);
    ASSERT_EQ(k.key.type, RSA_KEY_PRIVATE_CRT);
    const int len = bits / 8;
    unsigned char nb[512];
    bigint_to_bytes(&k.key.N, nb);
    std::string below_n(reinterpret_cast<char*>(nb), size_t(len));
    below_n[size_t(len) - 1] = char(below_n[size_t(len) - 1] - 1);  // N - 1
    std::string random_input(size_t(len), '\0');
    for (char& c : random_input) c = char(gen());
    random_input[0] = char(random_input[0] & 0x3F);
    std::string small(size_t(len), '\0'), zero(size_t(len), '\0'), one(size_t(len), '\0');
    small[size_t(len) - 1] = 2;
    one[size_t(len) - 1] = 1;
    for (const std::string& input : {random_input, below_n, small, zero, one}) {
      const std::string want = openssl_raw(k, input), want_public = openssl_raw(k, input, true);
      EXPECT_EQ(ours_raw(k.key, input), want) << bits;
      EXPECT_EQ(ours_raw(k.key, input, true), want_public) << bits << " public";
      // The portable code too.
      montgomery_allow_instructions(false);
      EXPECT_EQ(ours_raw(k.key, input), want) << bits << " portable";
      EXPECT_EQ(ours_raw(k.key, input, true), want_public) << bits << " public, portable";
      montgomery_allow_instructions(true);
    }
  }
}

// The CRT form, the form with d and the general exponentiation give the
// same result, on balanced and unbalanced primes of sizes on and off the
// word boundaries.
TEST(RsaPrivate, CrtEqualsPlain) {
  struct {
    int p_bits, q_bits;
    bool crt;  // false: one prime longer than the other's word count
  } cases[] = {{512, 512, true},  {1024, 1024, true}, {700, 700, true},    {64, 64, true},    {500, 510, true},
               {500, 530, false}, {1000, 1030, false}, {1030, 1000, false}, {1536, 1536, true}};
  std::mt19937_64 gen(7);
  for (const auto& c : cases) {
    run_result p = run_command("openssl prime -generate -hex -bits " + std::to_string(c.p_bits));
    run_result q = run_command("openssl prime -generate -hex -bits " + std::to_string(c.q_bits));
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(q.status, 0);
    p.output.pop_back();
    q.output.pop_back();
    rsa_key key;
    ASSERT_EQ(rsa_key_from_primes(str("10001"), str(p.output.c_str()), str(q.output.c_str()), key), 1) << c.p_bits;
    const int k = bigint_byte_size(&key.N);
    big x, ref;
    bigint_random(&x, key.N.used);
    ASSERT_EQ(bigint_mod(&x, &key.N, &x), BIGINT_OK);
    ASSERT_EQ(bigint_pow_mod(&x, &key.d, &key.N, &ref), BIGINT_OK);
    unsigned char want[512] = {}, crt[512], plain[512], any[512];
    bigint_to_bytes(&ref, want + (k - bigint_byte_size(&ref)));
    EXPECT_EQ(rsa_private_block_crt(key, x, crt, k), c.crt) << c.p_bits << "/" << c.q_bits;
    if (c.crt) {
      EXPECT_EQ(memcmp(crt, want, size_t(k)), 0) << c.p_bits << "/" << c.q_bits;
    }
    ASSERT_TRUE(rsa_private_block_plain(key, x, plain, k));
    EXPECT_EQ(memcmp(plain, want, size_t(k)), 0) << c.p_bits << "/" << c.q_bits;
    ASSERT_TRUE(rsa_private_block(key, x, any, k));
    EXPECT_EQ(memcmp(any, want, size_t(k)), 0) << c.p_bits << "/" << c.q_bits;
  }
}

TEST(RsaPrivate, DerivedCoefficientAndFaults) {
  const rsa_key& key = key_of(1024).key;
  const int k = 128;
  big x, ref;
  bigint_set_u32(&x, 0x12345678);
  ASSERT_EQ(bigint_pow_mod(&x, &key.d, &key.N, &ref), BIGINT_OK);
  unsigned char want[128] = {}, out[128];
  bigint_to_bytes(&ref, want + (k - bigint_byte_size(&ref)));

  // Without q^-1 mod p it is derived from qP, or computed without that too.
  rsa_key no_coefficient = key;
  bigint_set_zero(&no_coefficient.qInv);
  ASSERT_TRUE(rsa_private_block_crt(no_coefficient, x, out, k));
  EXPECT_EQ(memcmp(out, want, k), 0);
  bigint_set_zero(&no_coefficient.qP);
  ASSERT_TRUE(rsa_private_block_crt(no_coefficient, x, out, k));
  EXPECT_EQ(memcmp(out, want, k), 0);

  // A blob carries no q^-1 mod p; the import derives it.
  unsigned char blob[2048];
  int size = sizeof blob;
  ASSERT_EQ(rsa_key_export(blob, size, 2, key), 1);
  rsa_key imported;
  ASSERT_EQ(rsa_key_import(blob, size, imported), 1);
  EXPECT_EQ(bigint_compare(&imported.qInv, &key.qInv), BIGINT_EQ);

  // A wrong CRT value gives a wrong CRT result; the check catches it and d
  // gives the right one. Without d the operation is refused.
  rsa_key faulty = key;
  faulty.dP.digits[0] ^= 2;
  ASSERT_TRUE(rsa_private_block_crt(faulty, x, out, k));
  EXPECT_NE(memcmp(out, want, k), 0);
  ASSERT_TRUE(rsa_private_block(faulty, x, out, k));
  EXPECT_EQ(memcmp(out, want, k), 0);
  bigint_set_zero(&faulty.d);
  EXPECT_FALSE(rsa_private_block(faulty, x, out, k));

  // Only d and N: the plain form.
  rsa_key only_d = key;
  bigint_set_zero(&only_d.p);
  bigint_set_zero(&only_d.q);
  only_d.type = RSA_KEY_PRIVATE;
  EXPECT_FALSE(rsa_private_block_crt(only_d, x, out, k));
  ASSERT_TRUE(rsa_private_block(only_d, x, out, k));
  EXPECT_EQ(memcmp(out, want, k), 0);
}

}  // namespace
