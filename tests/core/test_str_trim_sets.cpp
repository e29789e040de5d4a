// Trimming by set: the blank set takes a shortcut, any other set of the
// same size must not; header keys are trimmed by the set given; popped
// lines are views of the text.

#include <gtest/gtest.h>

#include <string>

#include "core/str.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

TEST(StrTrimSets, BlankSetAndLookAlikes) {
  struct trim_case {
    const char* text;
    const char* set;
    const char* expect;
  };
  const trim_case cases[] = {
      {" \t\r\nab c\n\r\t ", " \t\r\n", "ab c"},
      {"\v a \v", " \t\r\n", "\v a \v"},
      {"xxa bxx", "x", "a b"},
      {"ab\r\nab", "ab\r\n", ""},
      {" \tab\t ", "ab\r\n", " \tab\t "},
      {"\n\n", "\n\r\t ", ""},
      {"  ", " \t\r\n", ""},
      {"a", " \t\r\n", "a"},
  };
  for (const trim_case& c : cases) {
    SCOPED_TRACE(c.text);
    // The set as a str of its own, not the shared constant.
    EXPECT_EQ(S(str(c.text).trim(str(c.set))), c.expect);
  }
  EXPECT_EQ(S(str(" \t a\r\n").trim()), "a");
  EXPECT_TRUE(str(" \r\n").trim().empty());
  const str whole("keep");
  EXPECT_TRUE(whole.trim().shares_buffer_with(whole));
  EXPECT_FALSE(str(" ").trim(StrConst::kWhiteSpace).shares_buffer_with(str(" ")));
}

TEST(StrTrimSets, HeaderKeysTrimmedByTheSetGiven) {
  const str block("--Key--: v1\r\n Other : v2\r\nKey: v3\r\n");
  EXPECT_EQ(S(str::header_value(block, "Key", str(), ':', str("-"))), " v1");
  EXPECT_EQ(S(str::header_value(block, "Key")), "v3");
  EXPECT_EQ(S(str::header_value(block, "Other")), "v2");
  EXPECT_EQ(S(str::header_value(block, "Other", str(), ':', str("-"))), "");
}

TEST(StrTrimSets, PoppedLinesAreViews) {
  str text("first\r\n\r\nthird");
  const str keep = text;
  str line = text.pop_line();
  EXPECT_EQ(S(line), "first");
  EXPECT_TRUE(line.shares_buffer_with(keep));
  EXPECT_EQ(S(text), "\r\nthird");
  line = text.pop_line();
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(line.shares_buffer_with(keep));
  EXPECT_EQ(S(text.pop_line()), "third");
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(text.shares_buffer_with(keep));
  EXPECT_TRUE(text.pop_line().empty());
}

}  // namespace
