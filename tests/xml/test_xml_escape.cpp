#include <gtest/gtest.h>

#include "xml/xml_tree.h"

namespace {

struct escape_case {
  const char* input;
  bool attribute_mode;
  bool one_byte;
  const char* expected;
};

TEST(XmlEscape, TextAndAttributeModes) {
  const escape_case cases[] = {
      {"a<b & \"c\"", false, false, "a&lt;b &amp; \"c\""},  // text keeps quotes
      {"a<b & \"c\"", true, false, "a&lt;b &amp; &quot;c&quot;"},
      {"it's", true, false, "it&apos;s"},
      {"t\tl\nb\\", false, false, "t\tl\nb\\"},  // kept in text
      {"t\tl\nb\\", true, false, "t&#9;l&#10;b&#92;"},
      {"\\101", true, false, "&#65;"},  // backslash and three octal digits
      {"\\19x", true, false, "&#92;19x"},
      {"\xC3\xBC", false, false, "&#252;"},
      {"\xC3\xBC", false, true, "&#195;&#188;"},
      {"\xE2\x82\xAC", false, false, "&#8364;"},
      {"\xF0\x9F\x98\x80", false, false, "&#128512;"},
      // Control characters have no well-formed reference and are dropped.
      {"a\x01\x7F", false, false, "a&#127;"},
      {"\\001x", true, false, "x"},
      {"plain text", true, false, "plain text"},
      // Cut-off and broken UTF-8: each byte stands for itself, nothing after
      // it is swallowed.
      {"x\xC3", false, false, "x&#195;"},
      {"\xE2\x82", false, false, "&#226;&#130;"},
      {"\xC3" "A", false, false, "&#195;A"},
      {"\xED\xA0\x80", false, false, "&#237;&#160;&#128;"},  // a surrogate
      {"\xF7\xBF\xBF\xBF", false, false, "&#247;&#191;&#191;&#191;"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    bool keep_quotes = !c.attribute_mode;
    EXPECT_EQ(xml_escape(str(c.input), c.attribute_mode, c.one_byte, keep_quotes).view(), c.expected)
        << c.input;
  }
}

TEST(XmlEscape, NulAndControlBytesLeaveNoReference) {
  EXPECT_EQ(xml_escape(str("n\0u\x1Fl\x0B", 6), false, false, true).view(), "nul");
  EXPECT_EQ(xml_escape(str("\0", 1), true, false, false).view(), "");
}

TEST(XmlEscape, UnchangedTextIsShared) {
  str input("nothing to escape here");
  EXPECT_TRUE(xml_escape(input, true, false, false).shares_buffer_with(input));
  EXPECT_TRUE(xml_unescape(input).shares_buffer_with(input));
}

struct unescape_case {
  const char* input;
  bool one_byte;
  const char* expected;
};

TEST(XmlUnescape, NamedAndNumericReferences) {
  const unescape_case cases[] = {
      {"&AMP; &Lt; &gt; &apos;&quot;", false, "& < > '\""},
      {"&aquot;", false, "\""},
      {"&nbsp; & x", false, "&nbsp; & x"},
      {"&amp;lt;", false, "&lt;"},  // never decoded twice
      {"&#252;", false, "\xC3\xBC"},
      {"&#252;", true, "\xFC"},
      {"&#x20AC;", false, "\xE2\x82\xAC"},
      {"&#65", false, "A"},         // at the end, no semicolon needed
      {"x&#65 y;z", false, "xAz"},  // up to the next semicolon
      {"&#128512;", false, "\xF0\x9F\x98\x80"},
      {"a&amp", false, "a&"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xml_unescape(str(c.input), c.one_byte).view(), c.expected) << c.input;
}

TEST(XmlUnescape, ReferencesToNoCharacterStayAsText) {
  // NUL, surrogates and numbers beyond Unicode would put bytes into the text
  // that no XML document can hold; they are left as they stand.
  const char* kept[] = {"&#0;",      "&#X41;",       "&#;",         "&#x;",      "&#xD800;",
                        "&#57343;",  "&#x110000;",   "&#x1FFFFF;",  "&#xZZ;",    "&#4294967361;",
                        "&#x100000041;"};
  for (const char* input : kept) {
    EXPECT_EQ(xml_unescape(str(input)).view(), input) << input;
    EXPECT_EQ(xml_unescape(str(input), true).view(), input) << input;
  }
  // One-byte mode: a reference whose low byte is 0 would give a NUL byte.
  EXPECT_EQ(xml_unescape(str("&#256;"), true).view(), "&#256;");
  EXPECT_EQ(xml_unescape(str("a&#0;b&lt;")).view(), "a&#0;b<");
}

TEST(XmlEscape, RoundTripsThroughUnescape) {
  const char* texts[] = {"a<b>&'\"", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "tab\tline\r\n",
                         "back\\slash"};
  for (const char* t : texts) {
    EXPECT_EQ(xml_unescape(xml_escape(str(t), false, false, true)).view(), t);
    EXPECT_EQ(xml_unescape(xml_escape(str(t), true, false, false)).view(), t);
  }
  EXPECT_EQ(xml_unescape(xml_escape(str("\xFC\xE9"), true, true, false), true).view(), "\xFC\xE9");
}

TEST(XmlAttributeQuoting, QuoteAndUnquote) {
  EXPECT_EQ(xml_quote_attribute(str("a\"b<")).view(), "\"a&quot;b&lt;\"");
  EXPECT_EQ(xml_unquote_attribute(str("\"x &amp; y\"")).view(), "x & y");
  EXPECT_EQ(xml_unquote_attribute(str("'v'")).view(), "v");
  EXPECT_EQ(xml_unquote_attribute(str("&amp;")).view(), "&amp;");  // unquoted: unchanged
  EXPECT_EQ(xml_unquote_attribute(str()).view(), "");
  str out;
  xml_escape(out, str("<a href=\"x\">'&'</a>"));
  EXPECT_EQ(out.view(), "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
  xml_quote_attribute(out, str("sip:a@b;tag=1&x"));
  EXPECT_EQ(out.view(), "\"sip:a@b;tag=1&amp;x\"");
}

}  // namespace
