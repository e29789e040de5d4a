/*
 * Checks the str class from buffer sharing through building, comparing, searching, splitting,
 * header blocks and number parsing to its access log and statistics. Most tests run a table of
 * inputs and expected results through one loop, with many loops printing the row's text on a
 * mismatch. Results usually pass through S(), which compares by length and so sees zero bytes. The
 * sharing tests come down to one rule: strs may point at the same bytes until one is written, and
 * the write must then leave the others unchanged. The tests do not depend on each other's order,
 * but the log test changes global log state and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/list.h"
#include "core/log.h"
#include "core/str.h"

namespace {

// Copies the bytes by length and not up to a NUL, so embedded zeros survive. The result owns its
// memory and stays valid when the str is later written or destroyed.
std::string S(const str& s) { return std::string(s.view()); }

// Built during static initialisation, in another file than the constants.
const str g_built_early = StrConst::kLocalhostIp + StrConst::kColon + "5060";

// ---------------------------------------------------------------------------
// Sharing and unsharing

TEST(StrShare, CopyKeepsItsBytesAfterTheOriginalIsWritten) {
  str a("hello world");
  str copy = a;
  str part = a.substr(6, 5);
  EXPECT_TRUE(copy.shares_buffer_with(a));
  EXPECT_TRUE(part.shares_buffer_with(a));

  // Three ways of writing are tried in turn: append, set_at and the raw pointer from data_mut. The
  // text goes from "hello world" to "hello world!", "Jello world!" and "JEllo world!", while copy
  // and part keep reading the old bytes.
  a.append("!");
  a.set_at(0, 'J');
  a.data_mut()[1] = 'E';
  EXPECT_EQ(S(a), "JEllo world!");
  EXPECT_EQ(S(copy), "hello world");
  EXPECT_EQ(S(part), "world");
  EXPECT_FALSE(copy.shares_buffer_with(a));
}

TEST(StrShare, AppendToAViewDoesNotOverwriteTheBufferTail) {
  str a("abcdef");
  // head covers the first three bytes of a's text, so the place just after it is not free: an
  // append in place would put XYZ over "def".
  str head = a.substr(0, 3);
  head.append("XYZ");
  EXPECT_EQ(S(head), "abcXYZ");
  EXPECT_EQ(S(a), "abcdef");

  // A sharing copy that ends where the buffer ends must not append into it
  // either: the other's c_str() terminator would be overwritten.
  str b("abc");
  const char* p = b.c_str();
  str c = b;
  c.append("d");
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(S(c), "abcd");
}

TEST(StrShare, SelfAppendAndSelfAssign) {
  str a("ab");
  a.append(a);
  EXPECT_EQ(S(a), "abab");
  // The argument is itself a view into a: bytes 1 and 2 of "abab" are "ba", which gives "ababba".
  a += a.substr(1, 2);
  EXPECT_EQ(S(a), "ababba");
  const str& same = a;
  a = same;
  EXPECT_EQ(S(a), "ababba");
  // a.data() is taken before append runs, so when the buffer has to grow, the source byte must be
  // read before the old memory is given up. "ababba" holds three a's in 6 bytes, and 100 more make
  // 103 in 106.
  for (int i = 0; i < 100; ++i) a.append(a.data(), 1);  // source inside own buffer while growing
  EXPECT_EQ(a.length(), 106);
  EXPECT_EQ(a.count_char('a'), 103);
}

// Every length of a short copy, into room of its own (in place), into a
// new buffer, and from the str's own bytes.
TEST(StrShare, AppendsOfEveryShortLength) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-+";
  for (int n = 0; n <= 40; ++n) {
    // With 128 bytes reserved, the longest result of 20 + 40 bytes fits, so this append needs no
    // new buffer.
    str roomy;
    roomy.reserve(128);
    roomy.append(text.data(), 20);
    roomy.append(text.data() + 7, n);
    EXPECT_EQ(S(roomy), text.substr(0, 20) + text.substr(7, n)) << n;
    // Here nothing is reserved beforehand, so the append has to find room by itself.
    str tight(text.data(), 20);
    tight.append(text.data() + 7, n);
    EXPECT_EQ(S(tight), text.substr(0, 20) + text.substr(7, n)) << n;
    str self(text.data(), 48);
    self.reserve(64);
    // The source is the last n bytes of the text and ends exactly where the new bytes begin. Up to
    // n = 16 the result fits the 64 bytes asked for; at n = 40 it needs 88, so the str has to be
    // ready to grow while reading from itself.
    self.append(self.data() + 48 - n, n);
    EXPECT_EQ(S(self), text.substr(0, 48) + text.substr(48 - n, n)) << n;
  }
}

TEST(StrShare, CStrOfAPartIsTerminatedAndLeavesTheWholeIntact) {
  str a("key=value");
  str key = a.substr(0, 3);
  // In the shared buffer "key" is followed by "=", not by a NUL. The terminator has to go into a
  // copy, or a would lose its "=".
  EXPECT_STREQ(key.c_str(), "key");
  EXPECT_EQ(S(a), "key=value");
  EXPECT_STREQ(a.c_str(), "key=value");
  // An empty str still gives a readable empty C text, even though its data() can be null.
  EXPECT_STREQ(str().c_str(), "");
  // Parts of a constant are copied, never written.
  str ws = StrConst::kWhiteSpace.substr(0, 2);
  EXPECT_STREQ(ws.c_str(), " \t");
  EXPECT_EQ(StrConst::kWhiteSpace.length(), 4);
  EXPECT_STREQ(StrConst::kWhiteSpace.c_str(), " \t\r\n");
}

TEST(StrShare, ZeroBytesArePartOfTheText) {
  // The explicit length brings the zero byte in. After the two appends the bytes are a, 0, b, 0,
  // c, five in all, and the format below adds two brackets to make 7.
  str a("a\0b", 3);
  a.append('\0');
  a.append("c", 1);
  EXPECT_EQ(a.length(), 5);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[4], 'c');
  EXPECT_EQ(str::format("<%s>", a).length(), 7);
}

TEST(StrShare, ReleaseAndInitEmpty) {
  str a("text");
  str b = a;
  // release() gives up a's hold on the text without disturbing b, and init() then makes a an
  // ordinary empty str with a null data().
  a.release();
  a.init();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(S(b), "text");
}

TEST(StrShare, ConstantsAreSetBeforeMain) {
  struct {
    // A reference, so that the loop reads the constants themselves and not copies made while the
    // table is built.
    const str& value;
    const char* text;
  } cases[] = {
      {StrConst::kEmpty, ""},        {StrConst::kWhiteSpace, " \t\r\n"}, {StrConst::kCrLfCrLf, "\r\n\r\n"},
      {StrConst::kQuote, "\""},      {StrConst::kLocalhostIp, "127.0.0.1"}, {StrConst::kSymArrowRight, "\xE2\x86\x92"},
      {StrConst::kTrue, "true"},     {StrConst::kLf, "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.value), c.text);
  // The language does not fix the order in which globals of different source files are
  // constructed. This value is complete only if the constants were usable before its own
  // initialiser ran.
  EXPECT_EQ(S(g_built_early), "127.0.0.1:5060");
  // The copy may share the constant's bytes, so the write has to move to a buffer of its own;
  // otherwise every later user of kTrue would read "True".
  str copy = StrConst::kTrue;
  copy.set_at(0, 'T');
  EXPECT_EQ(S(copy), "True");
  EXPECT_EQ(S(StrConst::kTrue), "true");
}

// ---------------------------------------------------------------------------
// Construction

TEST(StrBuild, Constructors) {
  // The argument types choose the meaning: a char and a count repeat, several chars are joined,
  // and a number with a width is padded with zeros. The width is a minimum that includes the sign,
  // so (-5, 3) gives "-05" while (-123, 2) is not cut. INT_MIN is included because its magnitude
  // does not fit an int. A null pointer or a length of zero or less gives an empty str.
  struct {
    str value;
    const char* expect;
  } cases[] = {
      {str(static_cast<const char*>(nullptr)), ""},
      {str("abc", 0), ""},
      {str("abc", -1), ""},
      {str("abcdef", 2), "ab"},
      {str('x', 3), "xxx"},
      {str('x', 0), ""},
      {str('a', 'b'), "ab"},
      {str('a', 'b', 'c', 'd'), "abcd"},
      {str(0, 0), "0"},
      {str(42, 5), "00042"},
      {str(-5, 3), "-05"},
      {str(-123, 2), "-123"},
      {str(INT_MIN, 0), "-2147483648"},
      {str(4294967295u, 0), "4294967295"},
      {str(7u, 3), "007"},
      {str(-9000000000L, 0), "-9000000000"},
      {str(18446744073709551615UL, 0), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.value), c.expect);
}

TEST(StrBuild, SetAtExtendsWithZeros) {
  str a("ab");
  // Writing at index 4 of a two-byte text makes it five bytes long and fills the gap at 2 and 3
  // with zeros. A negative index changes nothing.
  a.set_at(4, 'z');
  EXPECT_EQ(a.length(), 5);
  EXPECT_EQ(std::string(a.data(), 5), std::string("ab\0\0z", 5));
  a.set_at(-1, 'q');
  EXPECT_EQ(a.length(), 5);
  str e;
  e.set_at(0, 'x');
  EXPECT_EQ(S(e), "x");
}

TEST(StrBuild, Format) {
  str s("val");
  str with_zero("a\0b", 3);
  // A typed null pointer, so that %s receives a pointer to a str that is not there; it prints as
  // nothing.
  const str* null_str = nullptr;
  // The argument's own type counts beside the letter: %d prints 5000000000UL in full, while %u
  // shows the int -1 as 4294967295. %x writes capitals with at least four digits, so 0xab gives
  // 00AB and 0x12345 keeps its five. %s takes a str or a pointer to one, and %S a C text.
  struct {
    str got;
    std::string expect;
  } cases[] = {
      {str::format("plain"), "plain"},
      {str::format("%d|%i|%u", -7, 12, 4000000000u), "-7|12|4000000000"},
      {str::format("%ld|%lu", -9000000000L, 9000000000UL), "-9000000000|9000000000"},
      {str::format("%x|%x|%x", 0, 0xab, 0x12345), "0000|00AB|12345"},
      {str::format("%u|%d|%x", -1, 5000000000UL, -1), "4294967295|5000000000|FFFFFFFF"},
      {str::format("%c%c", 'o', 'k'), "ok"},
      {str::format("[%s][%s]", s, &s), "[val][val]"},
      {str::format("[%S]", "c text"), "[c text]"},
      {str::format("100%%"), "100%"},
      {str::format("%s and %s", s), "val and "},  // a missing argument adds nothing
      {str::format("[%s]", null_str), "[]"},
      {str::format("%s", with_zero), std::string("a\0b", 3)},
      {str::format("%5d", 1), "%5d"},             // no widths: kept as written
      {str::format("end %", 1), "end %"},
      {str::format("\r\nContent-Length: %d\r\n\r\n%s", 3, str("abc")), "\r\nContent-Length: 3\r\n\r\nabc"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.expect);
}

TEST(StrBuild, Concatenation) {
  EXPECT_EQ(S(str("ab") + str("cd")), "abcd");
  EXPECT_EQ(S(str("ab") + "cd"), "abcd");
  EXPECT_EQ(S("ab" + str("cd")), "abcd");
  EXPECT_EQ(S(str("ab") + 'c'), "abc");
  // Adding an empty str changes no bytes, so the result can keep sharing a's buffer instead of
  // copying it.
  str a("x");
  str b = a + str();
  EXPECT_TRUE(b.shares_buffer_with(a));
}

// ---------------------------------------------------------------------------
// Comparison

TEST(StrCompare, EqualityIgnoresAsciiCaseUnlessExact) {
  // bn is the length of b, given explicitly because some texts hold a NUL. The two results can
  // differ in either row type: letters of another case, or bytes after a NUL, which the exact
  // compare still looks at. In the nine-byte rows X against Y counts at byte 7, before the NUL,
  // but not at byte 8, after it.
  struct {
    str a;
    const char* b;
    int bn;
    bool nocase;
    bool exact;
  } cases[] = {
      {"Content-Length", "content-length", 14, true, false},
      {"abc", "abc", 3, true, true},
      {"abc", "abcd", 4, false, false},
      {"", "", 0, true, true},
      {"\xC4", "\xE4", 1, false, false},          // only ASCII letters fold
      {str("a\0b", 3), "A\0c", 3, true, false},   // a NUL ends the case-insensitive compare
      {"[", "{", 1, false, false},
      // longer than a machine word: the common prefix is skipped word-wise
      {"header-name-123", "HEADER-NAME-123", 15, true, false},
      {"header-name-123", "HEADER-NAME-124", 15, false, false},
      {"header-name-123", "header-name-123", 15, true, true},
      {str("0123456789\0a", 12), "0123456789\0b", 12, true, false},
      {str("abcdefgX\0", 9), "abcdefgY\0", 9, false, false},
      {str("abcdefg\0X", 9), "abcdefg\0Y", 9, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.equals(c.b, c.bn), c.nocase) << c.b;
    EXPECT_EQ(c.a.equals(c.b, c.bn, true), c.exact) << c.b;
  }
  EXPECT_TRUE(str("DTMF") == "dtmf");
  EXPECT_TRUE(str("DTMF") != "dtm");
  // A C text compares as its bytes up to its NUL, a null one as empty.
  char buffer[32] = "Call-ID";
  EXPECT_TRUE(str("call-id") == buffer);
  EXPECT_TRUE(str("call-id") != static_cast<const char*>(buffer + 1));
  EXPECT_TRUE(str() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(str("a") != static_cast<const char*>(nullptr));
  EXPECT_TRUE(str() == "");
  // A trailing zero byte counts towards the length, so these three bytes are not the two of "ab".
  EXPECT_TRUE(str("ab\0", 3) != "ab");
  EXPECT_TRUE(str("a\0b", 3) != "a");
  EXPECT_TRUE(str("x") == str("X"));
  EXPECT_FALSE(str("secret").equals(str("Secret"), true));
}

// Texts of every length up to past two words, with one byte changed at
// each place: another byte, the other case of a letter, or a NUL in both
// (which ends the case-blind compare there).
TEST(StrCompare, OneByteChangedAtEachPlaceOfEachLength) {
  // The 30 characters match the longest n, and the digits at the end give places where changing
  // the case has no effect.
  const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123";
  for (int n = 1; n <= 30; ++n) {
    const str a(alphabet, n);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "length " << n << ", byte " << i);
      char b[32];
      std::memcpy(b, alphabet, static_cast<size_t>(n));
      EXPECT_TRUE(a.equals(str(b, n)));
      // '#' does not occur in the alphabet, so this is a true difference at every position.
      b[i] = '#';
      EXPECT_FALSE(a.equals(str(b, n)));
      EXPECT_FALSE(a.equals(str(b, n), true));
      b[i] = static_cast<char>(alphabet[i] >= 'a' ? alphabet[i] - 'a' + 'A' : alphabet[i]);
      EXPECT_TRUE(a.equals(str(b, n)));
      // For a digit the upper-case step left b as it was, so the exact compare holds there and
      // fails for letters.
      EXPECT_EQ(a.equals(str(b, n), true), alphabet[i] < 'a');
      char c[32];
      std::memcpy(c, alphabet, static_cast<size_t>(n));
      b[i] = c[i] = '\0';
      // A difference is planted just after the shared NUL. The case-blind compare must not reach
      // it, but the exact one must, so exact equality is left only when the NUL is the last byte.
      if (i + 1 < n) b[i + 1] = '#';
      EXPECT_TRUE(str(c, n).equals(str(b, n)));
      EXPECT_EQ(str(c, n).equals(str(b, n), true), i + 1 == n);
    }
  }
}

TEST(StrCompare, LessNocase) {
  // The order is by text, not by number: "100" comes before "43". Folding goes to upper case,
  // which decides where '_' (95) falls: after 'A' (65), though it would come before 'a' (97). With
  // equal beginnings the shorter text is less.
  struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"abc", "ABD", true}, {"ABD", "abc", false}, {"ab", "abc", true}, {"abc", "ab", false},
      {"abc", "ABC", false}, {"", "a", true},     {"100", "43", true},  {"_", "a", false},  // '_' < 'A'
      {"header-name-123", "HEADER-NAME-124", true}, {"Header-Name-1234", "header-name-123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(str::less_nocase(c.a, c.b), c.less) << c.a << " " << c.b;
  // The ordering goes on past a NUL while the case-blind equals() ends there. Two such texts can
  // therefore be equal to equals() and still be ordered here, which matters when one is used in
  // place of the other.
  EXPECT_TRUE(str::less_nocase(str("abcdefgh\0b", 10), str("ABCDEFGH\0c", 10)));  // no stop at NUL
  EXPECT_EQ(str::compare_nocase("Abc", "aBC"), 0);
  EXPECT_LT(str::compare_nocase("ab", "abc"), 0);
  EXPECT_GT(str::compare_nocase("abd", "ABC"), 0);
  EXPECT_TRUE(str::less_exact("B", "a"));
  EXPECT_FALSE(str::less_exact("a", "a"));
}

// ---------------------------------------------------------------------------
// Searching

TEST(StrSearch, FindCountsFromStart) {
  // A caller who passes a start must add it to a result that is not -1 to get the position in the
  // whole text. A negative start counts as 0, and an empty needle is never found. In "aaab" the
  // search for "aab" fails at 0 on its third byte and has to resume at 1, not after the bytes
  // already matched.
  struct {
    const char* text;
    const char* needle;
    bool exact;
    int start;
    int expect;
  } cases[] = {
      {"abcabc", "bc", false, 0, 1},
      {"abcabc", "bc", false, 2, 2},   // absolute 4, counted from 2
      {"abcabc", "BC", false, 0, 1},
      {"abcabc", "BC", true, 0, -1},
      {"abcabc", "", false, 0, -1},
      {"", "a", false, 0, -1},
      {"abc", "abcd", false, 0, -1},
      {"abc", "c", false, 3, -1},
      {"abc", "a", false, -5, 0},
      {"aaab", "aab", true, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(str(c.text).find(c.needle, c.exact, c.start), c.expect) << c.text;
  // The search for a single character answers differently from the one above: the colon at 3 is
  // reported as 3 from the beginning of the text, not as 1 from the start position.
  EXPECT_EQ(str("a:b:c").find(':', 2), 3);
  EXPECT_EQ(str("a:b:c").rfind(":"), 3);
  EXPECT_EQ(str("a;b,c").find_first_of(",;"), 1);
  EXPECT_EQ(str("abc").find_first_of("xyz"), -1);
}

TEST(StrSearch, MatchesAtAndEnds) {
  str t("moh-1234");
  EXPECT_TRUE(t.matches_at("MOH-", 0));
  EXPECT_FALSE(t.matches_at("MOH-", 0, true));
  EXPECT_TRUE(t.matches_at("34", 6));
  // Only two bytes are left at 6, so a three-byte text cannot match there, and nothing past the
  // end is compared.
  EXPECT_FALSE(t.matches_at("345", 6));
  EXPECT_FALSE(t.matches_at("m", -1));
  EXPECT_TRUE(t.ends_with("1234"));
  EXPECT_TRUE(t.contains("H-1"));
}

// ---------------------------------------------------------------------------
// Parts

TEST(StrParts, SubstrClipping) {
  // A length of -1 means up to the end. A negative start is not moved to 0 before the length is
  // applied: (-2, 4) covers -2 to 1 and leaves "ab", while (-2, 1) ends before the text begins and
  // is empty.
  struct {
    int start;
    int len;
    const char* expect;
  } cases[] = {
      {0, -1, "abcdef"}, {2, 2, "cd"},  {2, -1, "cdef"}, {4, 10, "ef"}, {6, 1, ""},
      {10, 2, ""},       {-2, 4, "ab"}, {-2, 1, ""},     {-2, -1, "abcdef"}, {0, 0, ""},
  };
  str t("abcdef");
  for (const auto& c : cases) EXPECT_EQ(S(t.substr(c.start, c.len)), c.expect) << c.start << "," << c.len;
  EXPECT_EQ(t.substr(6).data(), nullptr);  // empty parts hold no buffer
  str u = t;
  EXPECT_EQ(S(u.cut(1, 3)), "bcd");
  // right(9) asks for more than the six bytes there are and gets the whole text.
  EXPECT_EQ(S(t.left(2)) + S(t.right(2)) + S(t.right(9)), "abefabcdef");
}

TEST(StrParts, Field) {
  // Fields count from 0, and an index out of range gives an empty str. With rest the result runs
  // from the field to the end as it stands: "::a:::b:" at 1 gives "b:" and quotes stay in. With
  // quote, separators between quotes do not split and the quotes are removed from a single field.
  // With crlf, CR and LF split as well, so "c" in "a b\r\nc" becomes field 2.
  struct {
    const char* text;
    int index;
    char sep;
    bool rest, quote, crlf;
    const char* expect;
  } cases[] = {
      {"a:b:c", 1, ':', false, false, false, "b"},
      {"a:b:c", 1, ':', true, false, false, "b:c"},
      {"a:b:c", 3, ':', false, false, false, ""},
      {"::a:::b:", 0, ':', false, false, false, "a"},   // leading separators skipped
      {"::a:::b:", 1, ':', false, false, false, "b"},   // a run counts as one
      {"::a:::b:", 1, ':', true, false, false, "b:"},
      {"::a:::b:", 2, ':', false, false, false, ""},
      {"", 0, ':', false, false, false, ""},
      {"a b", -1, ' ', false, false, false, ""},
      {"x \"a b\" c", 1, ' ', false, true, false, "a b"},
      {"x \"a b\" c", 2, ' ', false, true, false, "c"},
      {"x \"a b\" c", 1, ' ', false, false, false, "\"a"},
      {"x \"a b\" c", 1, ' ', true, true, false, "\"a b\" c"},
      {"\"\" b", 0, ' ', false, true, false, ""},       // empty quotes: an empty field
      {"\"\" b", 1, ' ', false, true, false, "b"},
      {"\"open end", 0, ' ', false, true, false, "open end"},
      {"a b\r\nc", 2, ' ', false, false, true, "c"},
      {"a b\r\nc", 1, ' ', false, false, false, "b\r\nc"},
      {"a|b|c", 1, '|', false, false, false, "b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(str(c.text).field(c.index, c.sep, c.rest, c.quote, c.crlf)), c.expect) << c.text << " #" << c.index;
}

TEST(StrParts, FieldBySetAndCount) {
  // Every character of seps splits by itself, so "a;b=c d" has four fields under ";= ". With rest,
  // the separators after the field stay in the result.
  struct {
    const char* text;
    int index;
    const char* seps;
    bool rest;
    const char* expect;
  } cases[] = {
      {"a;b=c d", 1, ";= ", false, "b"},
      {"a;b=c d", 1, ";= ", true, "b=c d"},
      {"  ;a", 0, "; ", false, "a"},
      {"a;b", 5, ";", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(str(c.text).field_by_set(c.index, c.seps, c.rest)), c.expect) << c.text;
  EXPECT_EQ(S(str("x \"1 2\"").field_by_set(1, " ", false, true)), "1 2");

  EXPECT_EQ(str("").field_count(':'), 0);
  // Separators alone make no field, and runs, leading and trailing ones add none, in step with how
  // field() skips them.
  EXPECT_EQ(str(":::").field_count(':'), 0);
  EXPECT_EQ(str("a::b:").field_count(':'), 2);
  EXPECT_EQ(str("\"a,b\",c").field_count(',', true), 2);
  EXPECT_EQ(str("\"a,b\",c").field_count(',', false), 3);
  // Split at the blank, the fields are "gzip," and "DEFLATE"; the second matches without regard to
  // case. The next line shows that a whole field has to match, not its beginning.
  EXPECT_TRUE(str("gzip, DEFLATE").contains_field("deflate", ' '));
  EXPECT_FALSE(str("gzip,deflate").contains_field("defl", ','));
}

TEST(StrParts, LinesAndPopLine) {
  // Every line end, folding on and off.
  struct {
    // CR, LF and both pairs each count as one line end, so "a\r\n\r\nb" has one empty line
    // between. A line end at the very end starts no further line. With folding, a line that begins
    // with a blank or tab continues the one before, and the line end between them stays in the
    // result.
    const char* text;
    bool fold;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\rb", false, {"a", "b"}},
      {"a\nb", false, {"a", "b"}},
      {"a\r\nb", false, {"a", "b"}},
      {"a\n\rb", false, {"a", "b"}},
      {"a\r\n\r\nb", false, {"a", "", "b"}},
      {"a\n\nb\n", false, {"a", "", "b"}},
      {"A: 1\r\n 2\r\nB", false, {"A: 1", " 2", "B"}},
      {"A: 1\r\n 2\r\nB", true, {"A: 1\r\n 2", "B"}},
      {"A: 1\n\t2", true, {"A: 1\n\t2"}},
      {"last\r\n", false, {"last"}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    str t(c.text);
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(S(t.line(static_cast<int>(i), c.fold)), c.lines[i]) << c.text << " line " << i;
    // Asking one past the last line gives an empty str, which looks the same as an empty line, so
    // callers cannot find the end by this alone.
    EXPECT_TRUE(t.line(static_cast<int>(c.lines.size()), c.fold).empty()) << c.text;

    std::vector<std::string> popped;
    // The loop tests what is left of t and not the popped line, because an empty line is a valid
    // result. The guard ends the test if pop_line ever stops consuming text. Popping must yield
    // the same lines as line() does by index.
    for (int guard = 0; !t.empty() && guard < 10; ++guard) popped.push_back(S(t.pop_line(c.fold)));
    EXPECT_EQ(popped, c.lines) << c.text;
    EXPECT_TRUE(t.pop_line().empty());
  }
}

TEST(StrParts, SplitAt) {
  struct {
    const char* text;
    const char* sep;
    bool last;
    bool found;
    const char* before;
    const char* after;
  } cases[] = {
      {"user@host@x", "@", false, true, "user", "host@x"},
      {"user@host@x", "@", true, true, "user@host", "x"},
      {"no separator", "@", false, false, "no separator", ""},
      {"a::b", "::", false, true, "a", "b"},
      {"aXb", "x", false, false, "aXb", ""},   // exact only
      {"@", "@", false, true, "", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start with old text to show that they are overwritten in either case: without a
    // separator, before gets the whole text and after is emptied.
    str b("old"), a("old");
    EXPECT_EQ(str(c.text).split_at(c.sep, b, a, c.last), c.found) << c.text;
    EXPECT_EQ(S(b), c.before) << c.text;
    EXPECT_EQ(S(a), c.after) << c.text;
  }
  // before and after may be the object itself
  str t("key=value");
  str after;
  // Here the source is also an output, so both parts have to be taken before either is stored;
  // writing t first would lose "value".
  t.split_at("=", t, after);
  EXPECT_EQ(S(t), "key");
  EXPECT_EQ(S(after), "value");
  str u("key=value");
  str before;
  u.split_at("=", before, u);
  EXPECT_EQ(S(before), "key");
  EXPECT_EQ(S(u), "value");
  str v("nothing");
  str w;
  // The same when nothing is found: w must receive the text before v is emptied.
  v.split_at("=", w, v);
  EXPECT_EQ(S(w), "nothing");
  EXPECT_TRUE(v.empty());

  str sb, sa;
  // Unlike split_at, the separator stays at the front of the second part, so the caller can see
  // which character of the set was met.
  EXPECT_TRUE(str("host;param").split_at_any(";?", sb, sa));
  EXPECT_EQ(S(sb), "host");
  EXPECT_EQ(S(sa), ";param");
}

TEST(StrParts, TokenizeAndJoin) {
  auto items = [](const list<str>& l) {
    std::vector<std::string> v;
    for (auto it = l.begin(); it.valid(); ++it) v.push_back(S(*it));
    return v;
  };
  using V = std::vector<std::string>;
  // Neighbouring separators give an empty item here, unlike in field(); the third argument leaves
  // such items out. The second is a set of characters trimmed from the items, which turns " a "
  // into "a".
  EXPECT_EQ(items(str("a b  c").tokenize(" ")), (V{"a", "b", "", "c"}));
  EXPECT_EQ(items(str("a b  c").tokenize(" ", str(), true)), (V{"a", "b", "c"}));
  EXPECT_EQ(items(str(" a , b ,").tokenize(",", " ")), (V{"a", "b", ""}));
  EXPECT_EQ(items(str("x 'a b' y").tokenize(" ", str(), false, "'")), (V{"x", "a b", "y"}));
  EXPECT_EQ(items(str("x 'a b' y").tokenize(" ", str(), false, "'", true)), (V{"x", "'a b'", "y"}));
  // Quotes need not enclose the whole item: the blank inside them does not split, they are
  // removed, and the x right after them joins the same item.
  EXPECT_EQ(items(str("k=\"v 1\"x z").tokenize(" ", str(), false, "\"")), (V{"k=v 1x", "z"}));
  // An empty text gives no items at all, not one empty item.
  EXPECT_EQ(items(str("").tokenize(" ")), V{});

  list<str> parts{"a", "", "b"};
  EXPECT_EQ(S(str::join(parts, "/")), "a//b");
  EXPECT_EQ(S(str::join(parts, "/", true)), "a/b");
  EXPECT_EQ(S(str::join(list<str>(), "/")), "");
}

// ---------------------------------------------------------------------------
// Header blocks

TEST(StrHeaders, Value) {
  // The block mixes a start line, padded and repeated headers, a short name, an empty value and a
  // body after the blank line.
  const str block(
      "INVITE sip:a@b SIP/2.0\r\n"
      "Via: SIP/2.0/UDP h1\r\n"
      "  content-length :  12 \r\n"
      "l: 5\r\n"
      "Via: SIP/2.0/UDP h2\r\n"
      "Empty:\r\n"
      "\r\n"
      "body: not a header\r\n");
  // The alternative name is used when the key is missing: Content-Length finds 12 although "l: 5"
  // is there too, and X-Missing falls back to 5. For a repeated header the first value is
  // returned. A header without a value and a missing one both give an empty str.
  struct {
    const char* key;
    const char* alt;
    const char* expect;
  } cases[] = {
      {"Content-Length", "l", "12"},
      {"X-Missing", "l", "5"},
      {"via", "", "SIP/2.0/UDP h1"},
      {"Empty", "", ""},
      {"Missing", "", ""},
      {"", "", ""},
      {"SIP/2.0", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(str::header_value(block, c.key, c.alt)), c.expect) << c.key;
  // This form writes into an existing str, and the old content must not remain.
  str out("stale");
  str::header_value(out, block, "L", str(), ':', StrConst::kWhiteSpace);
  EXPECT_EQ(S(out), "5");
  EXPECT_EQ(S(str::header_value("a=1\nb = 2", "b", str(), '=')), "2");

  // header_line returns the line untouched, with its blanks but without the line end. header_lines
  // returns every match with its CRLF, so the result can go straight into another block.
  EXPECT_EQ(S(str::header_line(block, "content-length")), "  content-length :  12 ");
  EXPECT_EQ(S(str::header_lines(block, "Via")), "Via: SIP/2.0/UDP h1\r\nVia: SIP/2.0/UDP h2\r\n");
  EXPECT_EQ(S(str::header_lines(block, "Route")), "");
}

TEST(StrHeaders, Set) {
  // A replaced line takes the name as the caller writes it, so setting "b" turns "B: 2" into "b:
  // 3" at the same place. A new header goes to the end, and a block whose last line lacks its CRLF
  // gets one first, or the two headers would run together.
  struct {
    const char* block;
    const char* key;
    const char* value;
    const char* expect;
  } cases[] = {
      {"A: 1\r\nB: 2\r\n", "b", "3", "A: 1\r\nb: 3\r\n"},
      {"A: 1\r\nB: 2\r\nC: 4\r\n", "B", "x", "A: 1\r\nB: x\r\nC: 4\r\n"},
      {"A: 1\r\n", "C", "9", "A: 1\r\nC: 9\r\n"},
      {"A: 1", "C", "9", "A: 1\r\nC: 9\r\n"},
      {"", "C", "9", "C: 9\r\n"},
  };
  for (const auto& c : cases) {
    str b(c.block);
    str::header_set(b, c.key, c.value);
    EXPECT_EQ(S(b), c.expect) << c.block;
  }
  EXPECT_EQ(S(str::make_header_line("Name", '=', str(), "v")), "Name=v\r\n");
}

// ---------------------------------------------------------------------------
// Trimming, case, replacing

TEST(StrText, TrimCaseReplace) {
  EXPECT_EQ(S(str(" \t a b \r\n").trim()), "a b");
  // The argument is a set of characters, not a text to match. With an empty set, two lines below,
  // nothing is trimmed.
  EXPECT_EQ(S(str(": Title :").trim(": ")), "Title");
  EXPECT_EQ(S(str("xx").trim("x")), "");
  EXPECT_EQ(S(str(" a ").trim(str())), " a ");
  EXPECT_EQ(S(str("--a-b--").trim_char('-')), "a-b");
  str s("\v\f a \n");
  s.strip();
  EXPECT_EQ(S(s), "a");
  EXPECT_EQ(S(str("MiXed 1").to_lower()), "mixed 1");
  EXPECT_EQ(S(str("MiXed 1").to_upper()), "MIXED 1");
  EXPECT_EQ(S(str("a.b.c").replace_all(".", "::")), "a::b::c");
  // Matches are taken from left to right and do not overlap: the first two a's become b and the
  // third is left, giving "ba".
  EXPECT_EQ(S(str("aaa").replace_all("aa", "b")), "ba");
  EXPECT_EQ(S(str("aXa").replace_all("x", "y")), "aXa");
  // An empty text to search for matches nowhere, so the str is unchanged.
  EXPECT_EQ(S(str("abc").replace_all("", "y")), "abc");
  EXPECT_EQ(S(str("a.b.c").replace_first(".", "")), "ab.c");
  EXPECT_EQ(S(str("a b c").replace_char(' ', '_')), "a_b_c");
}

// ---------------------------------------------------------------------------
// Numbers

TEST(StrNumbers, Parsing) {
  struct {
    const char* text;
    // The default is returned when no digits can be read, not when the number is too large: that
    // gives INT_MAX or INT_MIN. Trailing text is ignored, so "-17xyz" gives -17.
    int to_int;        // with default -1
    long to_long;
    // Negative numbers give 0, and those above the range give UINT_MAX.
    unsigned to_unsigned;
    // Measured against the unsigned range: 4294967295 does not overflow and 4294967296 does.
    // Numbers too large for an int alone are not reported, nor are the negative ones here that
    // to_int clamps.
    bool overflows;
    // Not the same question as whether to_int can read something. "+8" converts but is no number
    // here, while "\n5" is a number that to_int does not read. Blanks around the digits are
    // allowed.
    bool is_number;
  } cases[] = {
      {"42", 42, 42, 42, false, true},
      {"  \t-17xyz", -17, -17, 0, false, false},
      {"+8", 8, 8, 8, false, false},
      {" 12 ", 12, 12, 12, false, true},
      {"-0", 0, 0, 0, false, true},
      {"", -1, 0, 0, false, false},
      {"-", -1, 0, 0, false, false},
      {"abc", -1, 0, 0, false, false},
      {"\n5", -1, 0, 0, false, true},      // only blanks and tabs lead a number
      {"1 2", 1, 1, 1, false, false},
      {"--1", -1, 0, 0, false, false},
      {"2147483647", 2147483647, 2147483647L, 2147483647u, false, true},
      {"2147483648", INT_MAX, 2147483648L, 2147483648u, false, true},
      {"-2147483648", INT_MIN, -2147483648L, 0, false, true},
      {"-2147483649", INT_MIN, -2147483649L, 0, false, true},
      {"4294967295", INT_MAX, 4294967295L, 4294967295u, false, true},
      {"4294967296", INT_MAX, 4294967296L, UINT_MAX, true, true},
      {"99999999999999999999999", INT_MAX, LONG_MAX, UINT_MAX, true, true},
      {"-9223372036854775808", INT_MIN, LONG_MIN, 0, false, true},
      {"-9223372036854775807", INT_MIN, -LONG_MAX, 0, false, true},
      {"000000000000000000000042", 42, 42, 42, false, true},
      {"999999999", 999999999, 999999999L, 999999999u, false, true},
      {"0042", 42, 42, 42, false, true},
      {"12a", 12, 12, 12, false, false},
      {"5 ", 5, 5, 5, false, true},
      {"5-", 5, 5, 5, false, false},
      {"/", -1, 0, 0, false, false},
      {":9", -1, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    str t(c.text);
    EXPECT_EQ(t.to_int(-1), c.to_int) << c.text;
    EXPECT_EQ(t.to_long(), c.to_long) << c.text;
    EXPECT_EQ(t.to_unsigned(), c.to_unsigned) << c.text;
    EXPECT_EQ(t.overflows(), c.overflows) << c.text;
    EXPECT_EQ(t.is_number(), c.is_number) << c.text;
  }
}

TEST(StrNumbers, Hex) {
  EXPECT_EQ(str("1aF").parse_hex_int(), 0x1AFu);
  // One bad digit makes the whole result 0, so the 1 before it is not returned; the caller cannot
  // tell this from a real zero.
  EXPECT_EQ(str("1g").parse_hex_int(), 0u);
  EXPECT_EQ(str("").parse_hex_int(), 0u);
  // An odd last digit is dropped, so "4142f" gives "AB". A NUL ends the input and keeps what came
  // before, while any other bad character discards everything.
  struct {
    str in;
    std::string out;
  } from[] = {
      {"41a2", "A\xA2"}, {"4142f", "AB"}, {str("41\0" "42", 5), "A"}, {"41zz", ""}, {"", ""},
  };
  for (const auto& c : from) EXPECT_EQ(S(c.in.from_hex()), c.out) << S(c.in);
  EXPECT_EQ(S(str("A\xA2\x00", 3).to_hex()), "41A200");
  EXPECT_EQ(S(str("\x01\xFF", 2).to_hex().from_hex()), "\x01\xFF");
  EXPECT_EQ(S(str::hex(0xABC, 0)), "ABC");
  EXPECT_EQ(S(str::hex(0xABC, 5)), "00ABC");
  // A width other than 0 fixes the number of digits: short values are filled with zeros and long
  // ones keep their low digits, so 0xABCDE at 2 becomes "DE". Width 0 writes as many as the value
  // needs.
  EXPECT_EQ(S(str::hex(0xABCDE, 2)), "DE");
  EXPECT_EQ(S(str::hex(0, 0)), "0");
}

// ---------------------------------------------------------------------------
// Out-of-range access and statistics

TEST(StrAccess, OutOfRangeGivesZeroAndLogs) {
  // The alerts are expected here, so they are kept off stderr, and the log is emptied so that the
  // count below starts at zero.
  log_set_stderr(false);
  log_clear();
  str t("ab");
  EXPECT_EQ(t[0], 'a');
  EXPECT_EQ(t[2], 0);
  EXPECT_EQ(t[-1], 0);
  EXPECT_EQ(str()[0], 0);
  // The valid read of t[0] logs nothing; the reads at 2, -1 and in the empty str log one line
  // each. Index 2 is just past the text and already counts as out of range.
  ASSERT_EQ(log_line_count(), 3);
  EXPECT_NE(S(log_get_line(0)).find("[ALERT ] PHN: char str::operator [](int) const: index out of bounds!"),
            std::string::npos);
  log_clear();
  log_set_stderr(true);
}

TEST(StrAccess, Statistics) {
  // Held until the end of the test, so the statistics are taken while at least one long str
  // exists.
  str keep('x', 1000);
  const std::string text = S(str::statistics());
  EXPECT_NE(text.find(" bytes allocated by "), std::string::npos);
  EXPECT_NE(text.find(" strings\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// A str made from a literal refers to the literal itself, shared by every
// str made from it; a write copies, and text that can change (a buffer on
// the stack or the heap) is copied when the str is made.
TEST(StrLiterals, LiteralsAreSharedAndWritesCopy) {
  static const char kLiteral[] = "Content-Length";
  str a(kLiteral), b(kLiteral);
  EXPECT_TRUE(a.shares_buffer_with(b));
  // Comparing addresses, not text: c_str() can return the literal itself because it is already
  // terminated.
  EXPECT_EQ(a.c_str(), kLiteral);
  EXPECT_EQ(a.length(), 14);
  a += ": 0";
  EXPECT_EQ(S(a), "Content-Length: 0");
  EXPECT_EQ(S(b), "Content-Length");
  b.set_at(0, 'c');
  EXPECT_EQ(S(b), "content-Length");
  EXPECT_STREQ(kLiteral, "Content-Length");
  str part = str(kLiteral).substr(8);
  EXPECT_STREQ(part.c_str(), "Length");
  // "Content" ends in the middle of the literal, before the "-", where no terminator may be
  // written. "Length" above reaches the literal's own end.
  str head = str(kLiteral).substr(0, 7);
  EXPECT_STREQ(head.c_str(), "Content");  // terminated in a copy
  EXPECT_STREQ(kLiteral, "Content-Length");

  char on_stack[16] = "changeable";
  str copied(on_stack);
  // The array changes after the str was made, which would show through if the str merely pointed
  // at it.
  on_stack[0] = 'X';
  EXPECT_EQ(S(copied), "changeable");
  char* on_heap = strdup("heap text");
  str copied_too(on_heap);
  on_heap[0] = 'X';
  EXPECT_EQ(S(copied_too), "heap text");
  free(on_heap);
  EXPECT_TRUE(str("").empty());
}

TEST(StrNumbers, AppendDecimal) {
  // LLONG_MIN has no positive counterpart in its type, so the digits cannot be made by simply
  // negating the value.
  for (long long v : {0LL, 7LL, -1LL, 1234567890123LL, LLONG_MIN, LLONG_MAX, static_cast<long long>(INT_MIN)}) {
    str out("n=");
    out.append_decimal(v);
    EXPECT_EQ(S(out), "n=" + std::to_string(v));
  }
  EXPECT_EQ(S(str::format("%d %u %ld", -5, 4000000000u, -7L)), "-5 4000000000 -7");
}

// Appending to an empty str that holds room of its own fills that room.
TEST(StrLiterals, AppendIntoReservedRoom) {
  str out;
  out.reserve(64);
  const str word("word");
  // Taking over word's buffer would be the short way for an empty str, but it would throw away the
  // reserved room and the next append would have to allocate.
  out.append(word);
  out.append(str(" and more"));
  EXPECT_EQ(S(out), "word and more");
  EXPECT_FALSE(out.shares_buffer_with(word));
  str plain;
  plain.append(word);
  EXPECT_TRUE(plain.shares_buffer_with(word));  // no room of its own: shared
}

}  // namespace
