#pragma once
// Comparisons and integer arithmetic used by text templates and conditions.

#include "core/str.h"

// Operator codes of compare_values and parse_comparison.
enum compare_op : int {
  CMP_EQ = 0,    // "=="
  CMP_NE = 1,    // "!="
  CMP_LT = 2,    // "<"
  CMP_LE = 3,    // "<="
  CMP_GT = 4,    // ">"
  CMP_GE = 5,    // ">="
  CMP_TRUTH = 6  // no operator: truth test of the left side
};

// Compares lhs with rhs under op 0..5: as integers when both are decimal
// integers (str::is_number), else bytewise as NUL-terminated texts
// (unsigned bytes, case-sensitive). Op 6 with an empty rhs is a truth test:
// true when lhs is not empty and none of "off", "false", "no", "0", "''"
// and "\"\"" (case ignored). Any other op, or op 6 with a non-empty rhs,
// gives false.
bool compare_values(const str& lhs, int op, const str& rhs);

// Splits an expression at its earliest comparison operator: "==", "!=",
// "<", "<=", ">", ">=", "=", "!" or the words " eq ", " ne ", " lt ",
// " le ", " gt ", " ge ". At one position the two-character form wins.
// The expression and both sides are trimmed of blank, tab, CR and LF.
// A leading "!" gives an empty lhs with op 1. Without an operator lhs is
// the whole text, op 6 and rhs empty. Never fails.
void parse_comparison(const str& expression, str& lhs, int& op, str& rhs);

// "==", "!=", "<", "<=", ">", ">=" for ops 0..5; empty for any other.
const str& compare_operator_text(int op);

// An integer expression, evaluated on construction: decimal integer
// operands (with an optional sign), "+", "-", "*", "/" and parentheses,
// blanks between tokens. Text that does not parse, division by zero, a
// result outside int and nesting deeper than kMaxDepth make it invalid
// (value 0).
class arith_expr {
 public:
  static constexpr int kMaxDepth = 64;

  explicit arith_expr(const str& text);

  bool valid() const { return valid_; }
  int value() const { return value_; }

 private:
  bool valid_ = false;
  int value_ = 0;
};
