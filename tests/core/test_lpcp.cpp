#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/lpcp.h"
#include "core/message.h"

TEST(LpcpWriter, RequestWithHeadersAndBody) {
  lpcp_writer w(str("TUNNEL UDP PDU"));
  EXPECT_TRUE(w.header("CSeq", 7));
  EXPECT_TRUE(w.header("Name", str("SIP-1")));
  w.body(str("a\0b", 3));
  str m = w.finish();
  const char expected[] = "TUNNEL UDP PDU LPCP/1.1\r\nCSeq: 7\r\nName: SIP-1\r\nContent-Length: 3\r\n\r\na\0b";
  EXPECT_TRUE(m.equals(expected, sizeof(expected) - 1, true));
}

// Number headers are written as their decimal text; an unsafe name is
// refused as with a text value, and a length header still counts as one.
TEST(LpcpWriter, NumberHeaders) {
  lpcp_writer w(str("MIC GAIN"));
  EXPECT_TRUE(w.header("Gain", 0));
  EXPECT_TRUE(w.header(str("Level"), -12));
  EXPECT_TRUE(w.header("Low", INT_MIN));
  EXPECT_TRUE(w.header("High", INT_MAX));
  EXPECT_TRUE(w.frames_itself());
  EXPECT_STREQ(w.finish().c_str(),
               "MIC GAIN LPCP/1.1\r\nGain: 0\r\nLevel: -12\r\nLow: -2147483648\r\nHigh: 2147483647\r\n\r\n");
  lpcp_writer with_length(str("X"));
  EXPECT_TRUE(with_length.header("Content-Length", 4));
  EXPECT_FALSE(with_length.frames_itself());
  lpcp_writer bad(str("X"));
  EXPECT_FALSE(bad.header("A:B", 1));
  EXPECT_FALSE(bad.header("A\nB", 1));
  EXPECT_TRUE(bad.finish().empty());
}

// Header lines of every size near the writer's short-line room come out
// whole: name, ": ", value, CR LF, for text and number values alike.
TEST(LpcpWriter, LongAndShortHeaderLinesAreWrittenWhole) {
  for (int name_length : {1, 4, 63, 64, 65, 100}) {
    for (int value_length : {0, 1, 20, 27, 28, 29, 90, 91, 92, 93, 300}) {
      const str name(std::string(name_length, 'N').c_str());
      const str value(std::string(value_length, 'v').c_str());
      lpcp_writer w(str("X"));
      EXPECT_TRUE(w.header(name, value));
      EXPECT_TRUE(w.header(name, -value_length));
      const str expected = "X LPCP/1.1\r\n" + name + ": " + value + "\r\n" + name + ": " + str(-value_length, 0) +
                           "\r\n\r\n";
      EXPECT_EQ(w.finish(), expected) << name_length << " " << value_length;
    }
  }
}

TEST(LpcpWriter, RequestWithoutBodyEndsWithEmptyLine) {
  lpcp_writer w(str("KEEPALIVE"));
  w.header("CSeq", str("1"));
  EXPECT_STREQ(w.finish().c_str(), "KEEPALIVE LPCP/1.1\r\nCSeq: 1\r\n\r\n");
}

TEST(LpcpWriter, Reply) {
  lpcp_writer w = lpcp_writer::reply(200, str("Ok"));
  w.header("CSeq", str("12"));
  EXPECT_STREQ(w.finish().c_str(), "LPCP/1.1 200 Ok\r\nCSeq: 12\r\n\r\n");
}

TEST(LpcpWriter, RefusesValuesThatWouldSplitTheMessage) {
  const char* bad[] = {"x\r\nQUIT LPCP/1.1", "a\nb", "a\rb"};
  for (const char* v : bad) {
    lpcp_writer w(str("STATE"));
    EXPECT_FALSE(w.header("Value", str(v))) << v;
    EXPECT_TRUE(w.finish().empty()) << v;
  }
  lpcp_writer nul(str("STATE"));
  EXPECT_FALSE(nul.header("Value", str("a\0b", 3)));
  EXPECT_TRUE(nul.finish().empty());
  lpcp_writer badname(str("STATE"));
  EXPECT_FALSE(badname.header("Na:me", str("v")));
  lpcp_writer badline(str("STATE\r\nQUIT"));
  EXPECT_TRUE(badline.finish().empty());
}

// Long values are checked a word at a time: a CR, LF or NUL at any place
// is still found, and every other byte value passes.
TEST(LpcpWriter, AnUnsafeByteAnywhereInALongValueIsRefused) {
  str all;
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n') all.append(static_cast<char>(c));
  lpcp_writer good(str("STATE"));
  EXPECT_TRUE(good.header("Value", all));
  EXPECT_FALSE(good.finish().empty());
  for (const char bad : {'\r', '\n', '\0'}) {
    for (int at = 0; at < 24; ++at) {
      str value(all.substr(100, 24));
      value.set_at(at, bad);
      lpcp_writer w(str("STATE"));
      EXPECT_FALSE(w.header("Value", value)) << int(bad) << " at " << at;
      EXPECT_TRUE(w.finish().empty()) << int(bad) << " at " << at;
    }
  }
}

// frames_itself() lets the sender skip its second look, so it must never be
// true for a text that the reader would not take as exactly one message.
TEST(LpcpWriter, FramesItselfOnlyWhenTheReaderAgrees) {
  struct framing_case {
    const char* what;
    lpcp_writer w;
    bool frames_itself;
  };
  auto with_header = [](const char* words, const char* name, const char* value) {
    lpcp_writer w{str(words)};
    w.header(name, str(value));
    return w;
  };
  auto with_body = [](const char* words, const char* bytes) {
    lpcp_writer w{str(words)};
    w.header("CSeq", 3);
    w.body(str(bytes));
    return w;
  };
  framing_case cases[] = {
      {"headers only", with_header("STATE", "CSeq", "1"), true},
      {"body", with_body("TUNNEL UDP PDU", "abc\r\n\r\nQUIT LPCP/1.1\r\n\r\n"), true},
      {"reply", lpcp_writer::reply(200, str("Ok")), true},
      {"length header", with_header("STATE", "Content-Length", "0"), false},
      {"compact length header", with_header("STATE", "L", "4"), false},
      {"length header between blanks", with_header("STATE", " content-length\t", "0"), false},
      {"colon in the request line", with_header("Content-Length: 9 X", "CSeq", "1"), false},
      {"colon in the reply text", lpcp_writer::reply(200, str("l: 5")), false},
      {"refused header", with_header("STATE", "Value", "a\nb"), false},
  };
  for (framing_case& c : cases) {
    EXPECT_EQ(c.w.frames_itself(), c.frames_itself) << c.what;
    const str m = c.w.finish();
    if (!c.w.frames_itself()) continue;
    str first;
    ASSERT_TRUE(cut_first_message(first, m, true, length_header::content_length_or_l)) << c.what;
    EXPECT_EQ(skip_whitespace(m) + first.length(), m.length()) << c.what;
  }
}
