#include <gtest/gtest.h>

#include "core/log.h"
#include "core/regex.h"

namespace {

str joined(const list<str>& items) {
  str out;
  for (const str& s : items) out += str("[") + s + "]";
  return out;
}

}  // namespace

TEST(Regex, TranslatesShorthandClasses) {
  struct { const char* in; const char* out; } cases[] = {
      {"\\d+", "[0-9]+"},
      {"\\D\\s\\S", "[^0-9][[:space:]][^[:space:]]"},
      {"\\w*\\W", "[[:alnum:]_]*[^[:alnum:]_]"},
      {"[\\d.]", "[0-9.]"},                 // inside a bracket expression
      {"[[:alpha:]\\w]", "[[:alpha:][:alnum:]_]"},
      {"[]\\d]", "[]0-9]"},                 // "]" first is a member
      {"\\.\\+\\1", "\\.\\+\\1"},           // other escapes untouched
  };
  for (const auto& c : cases) EXPECT_EQ(regex_translate(str(c.in)).view(), c.out) << c.in;
}

TEST(Regex, MatchGivesWholeMatchThenGroups) {
  list<str> caps;
  ASSERT_TRUE(regex_match(str("call 0049 30 1234"), str("(\\d+) (\\d+)"), false, caps));
  EXPECT_EQ(joined(caps).view(), "[0049 30][0049][30]");

  EXPECT_FALSE(regex_match(str("abc"), str("^\\d"), false, caps));
  EXPECT_TRUE(caps.empty());

  EXPECT_TRUE(regex_match(str("SIP:Bob"), str("^sip:(\\w+)$"), true, caps));
  EXPECT_EQ(joined(caps).view(), "[SIP:Bob][Bob]");
  EXPECT_FALSE(regex_match(str("SIP:Bob"), str("^sip:"), false, caps));
}

TEST(Regex, FailedGroupsKeptOnlyOnRequest) {
  list<str> caps;
  ASSERT_TRUE(regex_match(str("ac"), str("(a)(b)?(c)"), false, caps, false));
  EXPECT_EQ(joined(caps).view(), "[ac][a][c]");
  ASSERT_TRUE(regex_match(str("ac"), str("(a)(b)?(c)"), false, caps, true));
  EXPECT_EQ(joined(caps).view(), "[ac][a][][c]");
}

TEST(Regex, BadPatternLogsAndFails) {
  log_set_stderr(false);
  log_clear();
  list<str> caps;
  caps.push_back(str("stale"));
  EXPECT_FALSE(regex_match(str("x"), str("(ab"), false, caps));
  EXPECT_TRUE(caps.empty());
  bool logged = false;
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains(str("Cannot understand this RegEx: (ab, error is: "))) logged = true;
  EXPECT_TRUE(logged);
  log_set_stderr(true);
}

TEST(Regex, SubstituteRules) {
  struct { const char* text; const char* rule; const char* out; } cases[] = {
      {"0301234", "s/^0(\\d+)$/+49\\1/", "+49301234"},
      {"0301234", "s|^0(\\d+)$|sip:\\1@\\d|", "sip:301234@example.org"},
      {"0301234", "|^0(\\d+)$|\\1|d", "301234"},            // delimiter first
      {"!x!", "s#!(.)!#\\!\\1\\\\#", "!x\\"},               // escaped bytes
      {"abc", "s/^A(B)/\\1/i", "b"},                        // flag i
      {"abc", "s/^A(B)/\\1/", ""},                          // no match
      {"abcdefghijkl", "s/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)/\\12\\1/", "la"},
      {"ab", "s/(a)/<\\7>/", "<>"},                         // missing group
      {"ab", "s/(/x/", ""},                                 // bad pattern
      {"ab", "s/a", ""},                                    // no second delimiter
      {"ab", "", ""},
      {"tel:123", "!^tel:(.*)$!sip:\\1@\\d!", "sip:123@example.org"},
  };
  log_set_stderr(false);
  for (const auto& c : cases)
    EXPECT_EQ(regex_substitute(str(c.text), str(c.rule), str("example.org")).view(), c.out) << c.rule;
  log_set_stderr(true);
}

TEST(Regex, SubstituteCaptures) {
  list<str> caps{str("whole"), str("one"), str("two")};
  EXPECT_EQ(substitute_captures(str("$1-$2/$0 $9$ $x"), caps).view(), "one-two/whole $ $x");
}
