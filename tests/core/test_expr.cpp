/*
 * Checks the comparison and arithmetic helpers of core/expr.h against tables of cases.
 * parse_comparison splits a text into left side, operator code and right side, and compare_values
 * judges such a triple; the tests take the two steps apart, so a failure points to one of them.
 * CMP_TRUTH is the code for a text without an operator and goes with an empty right side.
 * arith_expr stands apart: it takes a whole text, and its value is read just for texts expected to
 * be valid.
 */
#include <gtest/gtest.h>

#include "core/expr.h"

namespace {

TEST(CompareValues, NumbersCompareAsNumbersOtherTextsBytewise) {
  struct Case {
    const char* lhs;
    // A plain int, so the table can also hold codes such as 7 and -1, which must give false even
    // for equal sides.
    int op;
    const char* rhs;
    bool expected;
  } cases[] = {
      {"10", CMP_LT, "9", false},   // numeric, though "10" < "9" as bytes
      {"10", CMP_GT, "9", true},
      {"-5", CMP_LT, "3", true},
      {"-5", CMP_LT, "-3", true},
      {"007", CMP_EQ, "7", true},
      {" 7 ", CMP_EQ, "7", true},   // white space at the ends allowed
      {"-0", CMP_EQ, "0", true},
      {"99999999999", CMP_GT, "9999999999", true},  // beyond int
      {"-99999999999", CMP_LT, "5", true},
      {"abc", CMP_LT, "abd", true},
      {"abc", CMP_LE, "abc", true},
      {"abc", CMP_GE, "abd", false},
      {"a", CMP_EQ, "A", false},    // bytewise is case-sensitive
      {"a", CMP_NE, "A", true},
      {"\xe9", CMP_GT, "z", true},  // unsigned bytes
      {"10", CMP_LT, "9x", true},   // one side no number: bytewise
      {"", CMP_LT, "a", true},
      {"x", 7, "x", false},         // unknown op
      {"x", -1, "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_values(str(c.lhs), c.op, str(c.rhs)), c.expected)
        << '"' << c.lhs << "\" op " << c.op << " \"" << c.rhs << '"';
  }
}

// The words for false match in any case, as OFF and False show. 0 is matched as text, not as a
// number, so "00" is true.
TEST(CompareValues, TruthTest) {
  struct Case {
    const char* lhs;
    bool expected;
  } cases[] = {
      {"", false},    {"off", false}, {"OFF", false}, {"False", false}, {"no", false},
      {"0", false},   {"''", false},  {"\"\"", false}, {"on", true},    {"yes", true},
      {"00", true},   {"x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare_values(str(c.lhs), CMP_TRUTH, str()), c.expected) << '"' << c.lhs << '"';
  // With a right side the truth test does not apply.
  EXPECT_FALSE(compare_values(str("on"), CMP_TRUTH, str("on")));
}

// Whatever follows the first operator goes to the right side unparsed. Where two operators start
// at the same place the longer one must win, or "a<=b" would leave "=b" on the right.
TEST(ParseComparison, OperatorsAndSides) {
  struct Case {
    const char* expression;
    const char* lhs;
    int op;
    const char* rhs;
  } cases[] = {
      {"a==b", "a", CMP_EQ, "b"},
      {"a = b", "a", CMP_EQ, "b"},
      {"a!=b", "a", CMP_NE, "b"},
      {"a<b", "a", CMP_LT, "b"},
      {"a <= b", "a", CMP_LE, "b"},
      {"a>b", "a", CMP_GT, "b"},
      {"a>=b", "a", CMP_GE, "b"},
      {"a!b", "a", CMP_NE, "b"},
      {"!x", "", CMP_NE, "x"},
      {"  x  ", "x", CMP_TRUTH, ""},
      {"", "", CMP_TRUTH, ""},
      {"1 eq 1", "1", CMP_EQ, "1"},
      {"a ne b", "a", CMP_NE, "b"},
      {"1 lt 2", "1", CMP_LT, "2"},
      {"1 le 2", "1", CMP_LE, "2"},
      {"1 gt 2", "1", CMP_GT, "2"},
      {"1 ge 2", "1", CMP_GE, "2"},
      {"equal", "equal", CMP_TRUTH, ""},     // a word form needs its blanks
      {"a eq b==c", "a", CMP_EQ, "b==c"},    // the earliest operator wins
      {"a<b eq c", "a", CMP_LT, "b eq c"},
      {"x=>y", "x", CMP_EQ, ">y"},
      {"\t$(v) == on\r\n", "$(v)", CMP_EQ, "on"},
  };
  for (const Case& c : cases) {
    // Start values that no case expects: a parse that leaves an out-parameter untouched fails,
    // even where the right side should be empty.
    str lhs("junk");
    str rhs("junk");
    int op = -1;
    parse_comparison(str(c.expression), lhs, op, rhs);
    EXPECT_EQ(lhs.view(), c.lhs) << c.expression;
    EXPECT_EQ(op, c.op) << c.expression;
    EXPECT_EQ(rhs.view(), c.rhs) << c.expression;
  }
}

TEST(ParseComparison, OperatorTextsRoundTrip) {
  // Takes the codes from CMP_EQ to CMP_GE as a run without gaps.
  for (int op = CMP_EQ; op <= CMP_GE; ++op) {
    str lhs, rhs;
    int parsed = -1;
    parse_comparison(str("3 ") + compare_operator_text(op) + " 4", lhs, parsed, rhs);
    EXPECT_EQ(parsed, op);
    EXPECT_EQ(lhs.view(), "3");
    EXPECT_EQ(rhs.view(), "4");
  }
  EXPECT_TRUE(compare_operator_text(CMP_TRUTH).empty());
  EXPECT_TRUE(compare_operator_text(-1).empty());
}

// The bounds are those of a 32-bit int. -2147483648/-1 would be 2147483648, one above the maximum,
// and 65536*65536 would wrap to 0, so both are refused.
TEST(ArithExpr, EvaluatesOrRejects) {
  struct Case {
    const char* text;
    bool valid;
    // Filler where valid is false; the loop does not compare it then.
    int value;
  } cases[] = {
      {"42", true, 42},
      {"1+2*3", true, 7},
      {"(1+2)*3", true, 9},
      {" 4 - 2 - 1 ", true, 1},   // left to right
      {"8/2/2", true, 2},
      {"10/3", true, 3},
      {"-7/2", true, -3},         // truncates toward zero
      {"2*-3", true, -6},
      {"-(2+3)", true, -5},
      {"((((7))))", true, 7},
      {"-2147483648", true, -2147483647 - 1},
      {"1/0", false, 0},
      {"1/(2-2)", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"abc", false, 0},
      {"1+", false, 0},
      {"(1", false, 0},
      {"1)", false, 0},
      {"1 2", false, 0},
      {"1+x", false, 0},
      {"2147483647+1", false, 0},
      {"99999999999", false, 0},
      {"-2147483648/-1", false, 0},
      {"65536*65536", false, 0},
  };
  for (const Case& c : cases) {
    arith_expr e{str(c.text)};
    EXPECT_EQ(e.valid(), c.valid) << '"' << c.text << '"';
    if (c.valid) {
      EXPECT_EQ(e.value(), c.value) << '"' << c.text << '"';
    }
  }
}

TEST(ArithExpr, NestingIsBounded) {
  str shallow = str('(', 10) + "1" + str(')', 10);
  EXPECT_TRUE(arith_expr(shallow).valid());
  // Deep input must be refused, not exhaust the stack.
  str deep = str('(', 100000) + "1" + str(')', 100000);
  EXPECT_FALSE(arith_expr(deep).valid());
  // Signs nest without any parenthesis, so the depth bound has to cover them too; as plain
  // arithmetic this even number of minus signs would give 1.
  str signs = str('-', 100000) + "1";
  EXPECT_FALSE(arith_expr(signs).valid());
}

}  // namespace
