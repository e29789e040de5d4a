// UTF-8 and two-byte text, right-to-left order, and arbitrary bytes through
// every parser of str.

#include <gtest/gtest.h>

#include <string>

#include "core/list.h"
#include "core/log.h"
#include "core/str.h"

namespace {

// Copies by length, so the zero bytes that fill two-byte text survive into the string; going
// through a C string would stop at the first one.
std::string S(const str& s) { return std::string(s.view()); }

// ---------------------------------------------------------------------------
// UTF-8 and two-byte text

std::string ucs2(std::initializer_list<unsigned> codes) {
  std::string s;
  for (unsigned c : codes) {
    // High byte first: 0x20AC becomes the bytes 20 AC and 'a' becomes 00 61. A code above 0xFFFF
    // has to be passed as two surrogates, since its upper bits are lost here.
    s.push_back(static_cast<char>(c >> 8));
    s.push_back(static_cast<char>(c & 0xFF));
  }
  return s;
}

TEST(StrUtf8, RoundTrips) {
  const char* texts[] = {"plain", "caf\xC3\xA9", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xE2\x82\xAC 5",
                         "\xF0\x9F\x98\x80!", ""};
  for (const char* t : texts) EXPECT_EQ(S(str(t).utf8_to_ucs2().ucs2_to_utf8()), t) << t;
  EXPECT_EQ(S(str("A\xC3\xA9\xE2\x82\xAC").utf8_to_ucs2()), ucs2({0x41, 0xE9, 0x20AC}));
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D and lower ten bits 0x200 give the pair
  // D83D DE00.
  EXPECT_EQ(S(str("\xF0\x9F\x98\x80").utf8_to_ucs2()), ucs2({0xD83D, 0xDE00}));
}

TEST(StrUtf8, MalformedInputIsSkipped) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"a\x80" "b", ucs2({'a', 'b'})},              // stray continuation
      {"a\xC3", ucs2({'a'})},                       // truncated at the end
      {"\xC3" "b", ucs2({'b'})},                    // truncated before ASCII
      {"\xC0\xAF", ucs2({})},                       // overlong
      {"\xE0\x80\xAF", ucs2({})},                   // overlong three bytes
      {"\xED\xA0\x80", ucs2({})},                   // encoded surrogate
      {"\xF4\x90\x80\x80", ucs2({})},               // beyond U+10FFFF
      {"\xFF" "z", ucs2({'z'})},
  };
  for (const auto& c : cases) EXPECT_EQ(S(str(c.in).utf8_to_ucs2()), c.out) << c.in;
  // Lone surrogates and an odd last byte in two-byte text.
  EXPECT_EQ(S(str(ucs2({0xD800, 'a', 0xDC00})).ucs2_to_utf8()), "a");
  EXPECT_EQ(S(str(ucs2({'a'}) + "\x00").ucs2_to_utf8()), "a");
}

TEST(StrUtf8, LengthSubstrUpperRtl) {
  // Four characters in seven bytes (1 + 2 + 1 + 3). Positions below count characters, so start 1
  // with length 2 covers bytes 1 to 3.
  str t("a\xC3\xA9" "b\xE2\x82\xAC");
  EXPECT_EQ(t.utf8_length(), 4);
  EXPECT_EQ(S(t.utf8_substr(1, 2)), "\xC3\xA9" "b");
  EXPECT_EQ(S(t.utf8_substr(3)), "\xE2\x82\xAC");
  EXPECT_EQ(S(t.utf8_substr(4)), "");
  // The result is UTF-8 despite the method's name, and a lone surrogate gives an empty text.
  EXPECT_EQ(S(str::utf16_from_codepoint(0x2192)), "\xE2\x86\x92");
  EXPECT_EQ(S(str::utf16_from_codepoint(0x1F600)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(S(str::utf16_from_codepoint(0xD800)), "");

  // 0xE9 and 0x0436 drop by 0x20. 0xF7 is the division sign inside the lowercase range and 0xFF
  // has its capital outside Latin-1, so both stay.
  EXPECT_EQ(S(str(ucs2({'a', 0xE9, 0x0436, 0xF7, 0xFF, '1'})).ucs2_to_upper()),
            ucs2({'A', 0xC9, 0x0416, 0xF7, 0xFF, '1'}));
  struct {
    unsigned code;
    bool rtl;
  } rtl[] = {{0x05D0, true}, {0x05EA, true}, {0x05EB, false}, {0x0627, true}, {0x0750, true},
             {0xFB50, true}, {0xFEFF, true}, {0x0041, false}, {0x05CF, false}};
  // The leading 'x' makes the scan pass a left-to-right unit before it meets the one under test.
  for (const auto& c : rtl) EXPECT_EQ(str(ucs2({'x', c.code})).ucs2_has_rtl(), c.rtl) << c.code;
}

TEST(StrUtf8, BidiReorder) {
  // Hebrew letters (U+05D0 alef, U+05D1 bet, U+05D2 gimel) as UTF-8.
  const std::string A = "\xD7\x90", B = "\xD7\x91", G = "\xD7\x92";
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text 12", "plain text 12"},
      {A + B + G, G + B + A},
      {"abc " + A + B + " def", "abc " + B + A + " def"},
      {A + B + " 123 " + G, G + " 123 " + B + A},          // numbers keep their order
      {A + " 1.5", "1.5 " + A},
      {A + B + " abc 12", "abc 12 " + B + A},             // left-to-right text in a right-to-left line
      {A + "(" + B + ")", "(" + B + ")" + A},                // brackets mirrored
      {"x " + A + "\n" + B + " y", "x " + A + "\n" + "y " + B},
  };
  // Input is in reading order, output in display order from the left. "A(B)" turned round is
  // ")B(A", and mirroring the brackets gives "(B)A".
  for (const auto& c : cases) EXPECT_EQ(S(str(c.in).bidi_reorder(0)), c.out) << c.in;
  EXPECT_EQ(S(str(A + B).bidi_reorder(str::kBidiUcs2Out)), ucs2({0x05D1, 0x05D0}));
  EXPECT_EQ(S(str("ok").bidi_reorder(str::kBidiUcs2Out)), ucs2({'o', 'k'}));
}

// ---------------------------------------------------------------------------
// Arbitrary bytes: every parser stays inside its text (the sanitizer build
// reports any stray read) and keeps its basic promises.

TEST(StrRobust, ArbitraryBytes) {
  // A fixed seed repeats the same 3000 texts on each run, so a failure can be reproduced. Unsigned
  // overflow wraps by definition.
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so bits 16 to 30 are used.
    return (seed >> 16) & 0x7FFF;
  };
  const char alphabet[] = {'a', 'B', ' ', ':', '"', '\r', '\n', '\t', '\0', '-', '5', '\xC3', '\xA9', '\xD7', '\x90', '\xF0', '\xFF'};
  log_set_stderr(false);
  for (int round = 0; round < 3000; ++round) {
    str t;
    const int n = static_cast<int>(next() % 24);
    for (int i = 0; i < n; ++i) t.append(alphabet[next() % sizeof(alphabet)]);
    // The start can lie beyond the end, as t may hold fewer than three bytes.
    const str sub = t.substr(static_cast<int>(next() % 4));  // also a view not at the buffer start

    for (const str& x : {t, sub}) {
      for (int f = 0; f < 4; ++f) {
        EXPECT_LE(x.field(f, ' ', false, true, true).length(), x.length());
        EXPECT_LE(x.field_by_set(f, ": ", true, true).length(), x.length());
        EXPECT_LE(x.line(f, true).length(), x.length());
      }
      EXPECT_EQ(x.utf8_to_ucs2().length() % 2, 0);
      // Malformed bytes are dropped and valid sequences return at their old length, so the round
      // trip can't grow the text.
      EXPECT_LE(x.utf8_to_ucs2().ucs2_to_utf8().length(), x.length());
      EXPECT_LE(x.bidi_reorder(0).length(), x.length());
      EXPECT_LE(x.utf8_substr(1, 2).length(), x.length());
      x.header_value(x, "a", "b");
      x.tokenize(" :", " ", true, "\"");
      x.is_number();
      x.to_int();
      x.from_hex();
      str c = x;
      // A text has at most 23 bytes and a pop must take at least one, so 39 pops are ample; the
      // guard turns an endless loop into a failed check.
      int guard = 0;
      while (!c.empty() && ++guard < 40) c.pop_line(true);
      EXPECT_TRUE(c.empty());
      // c_str() has to end where the view ends, or at a zero byte inside it.
      EXPECT_EQ(std::string(x.c_str()), std::string(x.view()).substr(0, std::string(x.view()).find('\0')));
    }
  }
  log_set_stderr(true);
}

}  // namespace
