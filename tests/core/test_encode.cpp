#include <gtest/gtest.h>

#include "core/encode.h"

namespace {

str bytes(const char* p, int n) { return str(p, n); }

}  // namespace

TEST(Base64, Rfc4648VectorsBothWays) {
  struct { const char* plain; const char* coded; } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(str(c.plain)).view(), c.coded) << c.plain;
    EXPECT_EQ(base64_decode(str(c.coded)).view(), c.plain) << c.coded;
  }
}

TEST(Base64, DecodeSkipsForeignBytesAndStopsAtPadding) {
  struct { const char* in; const char* out; } cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},  // line breaks skipped
      {"Zm 9v*Yg", "foob"},        // unpadded input, junk inside
      {"Zg==Zm9v", "f"},           // nothing after the first "="
      {"Z", ""},                   // six bits make no byte
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(str(c.in)).view(), c.out) << c.in;
}

TEST(Base64, WrapPutsCrLfAfterEvery72Characters) {
  str in(static_cast<char>(0xff), 60);  // 80 output characters
  str coded = base64_encode(in, true);
  ASSERT_EQ(coded.length(), 82);
  EXPECT_EQ(coded.substr(72, 2).view(), "\r\n");
  EXPECT_EQ(coded.find(str("\r\n"), true, 74), -1);
  EXPECT_EQ(base64_encode(in, false).find(str("\r\n")), -1);
  EXPECT_TRUE(base64_decode(coded).equals(in, true));

  // 54 bytes are exactly 72 characters: the line end follows them.
  EXPECT_EQ(base64_encode(str('a', 54), true).length(), 74);
}

TEST(Base64, RoundTripOfEveryByteValue) {
  str all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  for (int len : {0, 1, 2, 3, 100, 255, 256}) {
    str part = all.substr(0, len);
    EXPECT_TRUE(base64_decode(base64_encode(part, true)).equals(part, true)) << len;
  }
}

TEST(Hex, EncodeDecode) {
  str b = bytes("\x00\x7f\xab\xff", 4);
  EXPECT_EQ(hex_encode(b).view(), "007fabff");
  EXPECT_EQ(hex_encode(b, true).view(), "007FABFF");
  str out("old");
  hex_encode(out, str());
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(hex_decode(str("007fABff")).equals(b, true));
  for (const char* bad : {"0g", "abc", "ab cd", "0x12"}) EXPECT_TRUE(hex_decode(str(bad)).empty()) << bad;
  EXPECT_TRUE(hex_decode(bytes("a\0", 2)).empty());
}

TEST(Hex, OfUintAndToInt) {
  struct { unsigned v; int width; const char* text; } cases[] = {
      {0, 0, "0"},        {0xabc, 0, "ABC"},         {0xabc, 6, "000ABC"},
      {0x12345, 4, "2345"}, {0xffffffffu, 0, "FFFFFFFF"}, {1, 1, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_of_uint(c.v, c.width).view(), c.text) << c.text;

  struct { const char* text; unsigned v; } ints[] = {
      {"ff", 255}, {"DeadBeef", 0xdeadbeefu}, {"", 0}, {"12g", 0}, {" 12", 0},
  };
  for (const auto& c : ints) EXPECT_EQ(hex_to_int(str(c.text)), c.v) << c.text;
}

TEST(Url, EncodeKeepsUnreservedAndSlashOnRequest) {
  EXPECT_EQ(url_encode(str("a-b.c_d/e f&g=h")).view(), "a-b.c_d/e%20f%26g%3dh");
  EXPECT_EQ(url_encode(str("a/b"), true).view(), "a%2fb");
  EXPECT_EQ(url_encode(bytes("\xc3\xa9\x00", 3)).view(), "%c3%a9%00");
}

TEST(Url, DecodePlainAndFormMode) {
  struct { const char* in; bool form; const char* out; } cases[] = {
      {"a%20b%2Fc", false, "a b/c"},
      {"100%", false, "100%"},        // lone "%" kept
      {"%4g%41", false, "%4gA"},      // bad escape kept, next one decoded
      {"a+b=c", false, "a+b=c"},
      {"name=J+Doe&pin=1%3D2", true, "name:J Doe\npin:1=2"},
  };
  for (const auto& c : cases) {
    str out;
    url_decode(out, str(c.in), c.form);
    EXPECT_EQ(out.view(), c.out) << c.in;
  }
  EXPECT_EQ(url_unescape(str("%7e%7E")).view(), "~~");
  EXPECT_EQ(percent_decode(str("x%41+")).view(), "xA+");
}

TEST(Url, RoundTripOfEveryByteValue) {
  str all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  for (bool slash : {false, true}) {
    str coded = url_encode(all, slash);
    EXPECT_TRUE(url_unescape(coded).equals(all, true));
  }
}

TEST(Rot13, LettersOnlyAndSelfInverse) {
  EXPECT_EQ(rot13(str("Hello, World! 123 z")).view(), "Uryyb, Jbeyq! 123 m");
  EXPECT_EQ(rot13(rot13(str("AbcXyZ"))).view(), "AbcXyZ");
}

TEST(DisplayName, EscapesOnlyWhenEnabled) {
  str name = bytes("Jo \"J\\\" %41\x01\x7f\xc3\xa9", 15);
  EXPECT_TRUE(encode_display_name(name, false).equals(name, true));
  EXPECT_EQ(encode_display_name(name, true).view(), "Jo %22J%5C%22 %41%01%7F%C3%A9");
}
