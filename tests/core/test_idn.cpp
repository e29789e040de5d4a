// Punycode against the RFC 3492 sample strings, and IDN host conversion.

#include <gtest/gtest.h>

#include <vector>

#include "core/idn.h"
#include "core/str.h"

namespace {

// Appends what utf16_from_codepoint gives for one code point after another, so an empty list gives
// an empty str. The samples stay numeric in the table and are turned into text here.
str utf8_of(const std::vector<unsigned>& cps) {
  str s;
  for (unsigned cp : cps) s.append(str::utf16_from_codepoint(cp));
  return s;
}

// Widens plain text to code points so that it can stand in the same table column as the numeric
// samples. The cast to unsigned char matters where char is signed: a byte such as 0xE9 would
// otherwise turn into a huge unsigned value. Reading stops at the first NUL.
std::vector<unsigned> ascii(const char* text) {
  std::vector<unsigned> v;
  for (const char* p = text; *p; ++p) v.push_back(static_cast<unsigned char>(*p));
  return v;
}

// Takes the first list by value, so the insert changes a private copy and the caller's list stays
// as it was. Order counts: row M puts the ASCII part last, row N puts it first.
std::vector<unsigned> join(std::vector<unsigned> a, const std::vector<unsigned>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Checks both directions for the same row. The ASCII characters come out first in their own order,
// then a hyphen, then the digits for the rest. Row D has 22 code points, 4 of them non-ASCII, so
// 18 letters stand before the hyphen.
TEST(Punycode, Rfc3492Samples) {
  struct Case {
    const char* name;
    std::vector<unsigned> code_points;
    const char* encoded;
  };
  // The upper case check after the loop uses index 8, the Russian row, so a row added or removed
  // before it must change that index too. Row S is all ASCII and still gets the closing hyphen,
  // which is why its result ends in two.
  const Case cases[] = {
      {"A Arabic",
       {0x0644, 0x064A, 0x0647, 0x0645, 0x0627, 0x0628, 0x062A, 0x0643, 0x0644, 0x0645, 0x0648, 0x0634, 0x0639,
        0x0631, 0x0628, 0x064A, 0x061F},
       "egbpdaj6bu4bxfgehfvwxn"},
      {"B Chinese simplified", {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587},
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"C Chinese traditional", {0x4ED6, 0x5011, 0x7232, 0x4EC0, 0x9EBD, 0x4E0D, 0x8AAA, 0x4E2D, 0x6587},
       "ihqwctvzc91f659drss3x8bo0yb"},
      {"D Czech",
       {0x50, 0x72, 0x6F, 0x10D, 0x70, 0x72, 0x6F, 0x73, 0x74, 0x11B, 0x6E, 0x65, 0x6D, 0x6C, 0x75, 0x76, 0xED,
        0x10D, 0x65, 0x73, 0x6B, 0x79},
       "Proprostnemluvesky-uyb24dma41a"},
      {"E Hebrew",
       {0x5DC, 0x5DE, 0x5D4, 0x5D4, 0x5DD, 0x5E4, 0x5E9, 0x5D5, 0x5D8, 0x5DC, 0x5D0,
        0x5DE, 0x5D3, 0x5D1, 0x5E8, 0x5D9, 0x5DD, 0x5E2, 0x5D1, 0x5E8, 0x5D9, 0x5EA},
       "4dbcagdahymbxekheh6e0a7fei0b"},
      {"F Hindi",
       {0x92F, 0x939, 0x932, 0x94B, 0x917, 0x939, 0x93F, 0x928, 0x94D, 0x926, 0x940, 0x915, 0x94D, 0x92F, 0x94B,
        0x902, 0x928, 0x939, 0x940, 0x902, 0x92C, 0x94B, 0x932, 0x938, 0x915, 0x924, 0x947, 0x939, 0x948, 0x902},
       "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
      {"G Japanese",
       {0x306A, 0x305C, 0x307F, 0x3093, 0x306A, 0x65E5, 0x672C, 0x8A9E, 0x3092, 0x8A71, 0x3057, 0x3066, 0x304F,
        0x308C, 0x306A, 0x3044, 0x306E, 0x304B},
       "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
      {"H Korean",
       {0xC138, 0xACC4, 0xC758, 0xBAA8, 0xB4E0, 0xC0AC, 0xB78C, 0xB4E4, 0xC774, 0xD55C, 0xAD6D, 0xC5B4,
        0xB97C, 0xC774, 0xD574, 0xD55C, 0xB2E4, 0xBA74, 0xC5BC, 0xB9C8, 0xB098, 0xC88B, 0xC744, 0xAE4C},
       "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
      {"I Russian",
       {0x43F, 0x43E, 0x447, 0x435, 0x43C, 0x443, 0x436, 0x435, 0x43E, 0x43D, 0x438, 0x43D, 0x435, 0x433,
        0x43E, 0x432, 0x43E, 0x440, 0x44F, 0x442, 0x43F, 0x43E, 0x440, 0x443, 0x441, 0x441, 0x43A, 0x438},
       "b1abfaaepdrnnbgefbadotcwatmq2g4l"},
      {"J Spanish",
       {0x50, 0x6F, 0x72, 0x71, 0x75, 0xE9, 0x6E, 0x6F, 0x70, 0x75, 0x65, 0x64, 0x65, 0x6E,
        0x73, 0x69, 0x6D, 0x70, 0x6C, 0x65, 0x6D, 0x65, 0x6E, 0x74, 0x65, 0x68, 0x61, 0x62,
        0x6C, 0x61, 0x72, 0x65, 0x6E, 0x45, 0x73, 0x70, 0x61, 0xF1, 0x6F, 0x6C},
       "PorqunopuedensimplementehablarenEspaol-fmd56a"},
      {"K Vietnamese",
       {0x54, 0x1EA1, 0x69, 0x73, 0x61, 0x6F, 0x68, 0x1ECD, 0x6B, 0x68, 0xF4, 0x6E, 0x67, 0x74, 0x68, 0x1EC3,
        0x63, 0x68, 0x1EC9, 0x6E, 0xF3, 0x69, 0x74, 0x69, 0x1EBF, 0x6E, 0x67, 0x56, 0x69, 0x1EC7, 0x74},
       "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
      {"L", {0x33, 0x5E74, 0x42, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F}, "3B-ww4c5e180e575a65lsy2b"},
      {"M", join({0x5B89, 0x5BA4, 0x5948, 0x7F8E, 0x6075}, ascii("-with-SUPER-MONKEYS")),
       "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
      {"N", join(ascii("Hello-Another-Way-"), {0x305D, 0x308C, 0x305E, 0x308C, 0x306E, 0x5834, 0x6240}),
       "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
      {"O", {0x3072, 0x3068, 0x3064, 0x5C4B, 0x6839, 0x306E, 0x4E0B, 0x32}, "2-u9tlzr9756bt3uc0v"},
      {"P", {0x4D, 0x61, 0x6A, 0x69, 0x3067, 0x4B, 0x6F, 0x69, 0x3059, 0x308B, 0x35, 0x79D2, 0x524D},
       "MajiKoi5-783gue6qz075azm5e"},
      {"Q", {0x30D1, 0x30D5, 0x30A3, 0x30FC, 0x64, 0x65, 0x30EB, 0x30F3, 0x30D0}, "de-jg4avhby1noc0d"},
      {"R", {0x305D, 0x306E, 0x30B9, 0x30D4, 0x30FC, 0x30C9, 0x3067}, "d9juau41awczczp"},
      {"S", ascii("-> $1.00 <-"), "-> $1.00 <--"},
  };
  for (const Case& c : cases) {
    // Puts the row name into failure messages, as the encoded strings alone are hard to match to a
    // language.
    SCOPED_TRACE(c.name);
    str text = utf8_of(c.code_points);
    str enc;
    ASSERT_TRUE(punycode_encode(text, enc));
    EXPECT_STREQ(enc.c_str(), c.encoded);
    str dec;
    // Decodes the string from the table rather than enc, so an encoder and a decoder that share
    // the same mistake cannot agree with each other and pass.
    ASSERT_TRUE(punycode_decode(c.encoded, dec));
    EXPECT_TRUE(dec.equals(text, true));
  }
  // Digits may come in upper case (the RFC writes some samples that way).
  str dec;
  ASSERT_TRUE(punycode_decode("b1abfaaepdrnnbgefbaDotcwatmq2g4l", dec));
  EXPECT_TRUE(dec.equals(utf8_of(cases[8].code_points), true));
}

TEST(Punycode, BadInput) {
  // In "abc-9" the digit 9 stands for 35, which is not below the first threshold of 1, so the
  // number needs another digit and the text ends instead.
  const char* bad_puny[] = {
      "abc-9",               // a digit sequence that ends early
      "\xc3\xa9-abc",        // non-ASCII before the delimiter
      "ab!c", "zzzzzzzzzzzzzzzzzzzz",  // not a digit / overflow
  };
  for (const char* p : bad_puny) {
    // The preset text makes a partial write visible: a failed decode must leave the caller's
    // output as it was.
    str out("unchanged");
    EXPECT_FALSE(punycode_decode(p, out)) << p;
    EXPECT_STREQ(out.c_str(), "unchanged");
  }
  // In order: a lead byte with nothing after it, a byte that UTF-8 does not use, a three-byte
  // sequence cut after two, an overlong form of the slash, and an encoded surrogate (U+D800).
  const char* bad_utf8[] = {"\xc3", "\xff", "a\xe2\x82", "\xc0\xaf", "\xed\xa0\x80"};
  for (const char* u : bad_utf8) {
    str out;
    EXPECT_FALSE(punycode_encode(u, out)) << u;
  }
  str out;
  // Empty input counts as success with empty output, so a caller has to look at the return value,
  // not the text, to detect failure.
  EXPECT_TRUE(punycode_encode("", out));
  EXPECT_TRUE(out.empty());
}

TEST(Idn, HostsAndAddresses) {
  struct Case {
    const char* in;
    const char* host_ascii;
  };
  // The literal is split after \xbc because a hex escape takes in all hex digits that follow, and
  // the c of "cher" is one. "nchen" needs no split, since n is not a hex digit. Only the label
  // with a non-ASCII letter gains the xn-- form; the other labels, plain hosts and IPv4 texts come
  // back unchanged.
  const Case cases[] = {
      {"b\xc3\xbc" "cher.example", "xn--bcher-kva.example"},
      {"www.m\xc3\xbcnchen.de", "www.xn--mnchen-3ya.de"},
      {"plain.example.com", "plain.example.com"},
      {"10.0.0.1", "10.0.0.1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(idn_host_to_ascii(c.in).c_str(), c.host_ascii) << c.in;

  struct Addr {
    const char* address;
    const char* ascii;
  };
  // The result is just user@host: scheme, display name, angle brackets, port and parameters are
  // dropped. An address without a user part, or with nothing after the @, gives an empty text.
  const Addr addrs[] = {
      {"sip:alice@b\xc3\xbc" "cher.example", "alice@xn--bcher-kva.example"},
      {"\"Alice\" <sip:alice@b\xc3\xbc" "cher.example:5060;transport=tcp>;tag=1", "alice@xn--bcher-kva.example"},
      {"sip:b\xc3\xbc" "cher.example", ""},
      {"sip:alice@", ""},
      {"", ""},
  };
  for (const Addr& a : addrs) EXPECT_STREQ(idn_address_to_ascii(a.address).c_str(), a.ascii) << a.address;
}

}  // namespace
