/*
 * Evaluates conditions and integer formulas given as text. parse_comparison splits a condition
 * into two sides and one of the operator codes that compare_values takes; arith_expr runs
 * arith_parser over its text once, in the constructor. The parser goes down from expression to
 * term to factor, so "*" and "/" bind tighter than "+" and "-", and the three share one read
 * position.
 */
#include "core/expr.h"

#include <climits>
#include <cstring>

namespace {

// Sign and digits (leading zeros dropped) of a text that is_number accepts.
struct decimal_parts {
  bool negative = false;
  str digits;
};

decimal_parts split_decimal(const str& text) {
  decimal_parts d;
  str t = text.trim(StrConst::kWhiteSpace);
  int i = 0;
  if (t[0] == '-') {
    d.negative = true;
    i = 1;
  } else if (t[0] == '+') {
    i = 1;
  }
  while (i < t.length() - 1 && t[i] == '0') ++i;
  // The loop above spares the last digit, so "000" leaves "0" and "-007" leaves "7" with the
  // negative mark set.
  d.digits = t.substr(i);
  if (d.digits == "0") d.negative = false;  // "-0" is 0
  return d;
}

// -1, 0 or 1 for two decimal integer texts of any length.
int compare_decimal(const str& a, const str& b) {
  decimal_parts x = split_decimal(a);
  decimal_parts y = split_decimal(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int mag;
  // Without leading zeros the longer number is the larger one, and equal lengths compare byte by
  // byte, so no value is too big for any integer type.
  if (x.digits.length() != y.digits.length()) {
    mag = x.digits.length() < y.digits.length() ? -1 : 1;
  } else {
    int c = std::memcmp(x.digits.data(), y.digits.data(), static_cast<size_t>(x.digits.length()));
    mag = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Among negatives the larger magnitude is the smaller number: for -12 and -5 mag is 1 and the
  // result -1.
  return x.negative ? -mag : mag;
}

bool is_false_word(const str& text) {
  static const char* const kWords[] = {"off", "false", "no", "0", "''", "\"\""};
  for (const char* w : kWords)
    if (text == w) return true;
  return false;
}

// Recursive-descent evaluator over the text of an arith_expr.
class arith_parser {
 public:
  explicit arith_parser(const str& text) : t_(text) {}

  bool run(int& out) {
    long long v = 0;
    if (!expression(v, 0)) return false;
    skip_blanks();
    // Text left over makes the whole expression fail, as the "2" in "1 2" does.
    if (pos_ != t_.length()) return false;
    out = static_cast<int>(v);
    return true;
  }

 private:
  // Applied after each operation. Operands are at most 2^31 in size, so a product is at most 2^62
  // and fits long long before it is tested.
  static bool in_range(long long v) { return v >= INT_MIN && v <= INT_MAX; }

  void skip_blanks() {
    while (pos_ < t_.length() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\r' || t_[pos_] == '\n'))
      ++pos_;
  }

  char peek() {
    skip_blanks();
    return pos_ < t_.length() ? t_[pos_] : '\0';
  }

  bool expression(long long& v, int depth) {
    if (!term(v, depth)) return false;
    // Looping here, and not recursing, groups from the left: "10 - 3 - 2" is 5.
    for (;;) {
      char c = peek();
      if (c != '+' && c != '-') return true;
      ++pos_;
      long long r = 0;
      if (!term(r, depth)) return false;
      v = c == '+' ? v + r : v - r;
      if (!in_range(v)) return false;
    }
  }

  bool term(long long& v, int depth) {
    if (!factor(v, depth)) return false;
    for (;;) {
      char c = peek();
      if (c != '*' && c != '/') return true;
      ++pos_;
      long long r = 0;
      if (!factor(r, depth)) return false;
      if (c == '*') {
        v *= r;
      } else {
        if (r == 0) return false;
        // Integer division drops the fraction towards zero: -7 / 2 gives -3.
        v /= r;
      }
      if (!in_range(v)) return false;
    }
  }

  bool factor(long long& v, int depth) {
    // depth grows by one for each sign or opening parenthesis, which bounds the recursion on a
    // long run of them.
    if (depth >= arith_expr::kMaxDepth) return false;
    char c = peek();
    if (c == '+' || c == '-') {
      ++pos_;
      // The sign takes just the next factor, so "2 * -3" parses and "-2 + 5" is 3.
      if (!factor(v, depth + 1)) return false;
      if (c == '-') v = -v;
      return in_range(v);
    }
    if (c == '(') {
      ++pos_;
      if (!expression(v, depth + 1)) return false;
      if (peek() != ')') return false;
      ++pos_;
      return true;
    }
    if (c < '0' || c > '9') return false;
    v = 0;
    while (pos_ < t_.length() && t_[pos_] >= '0' && t_[pos_] <= '9') {
      v = v * 10 + (t_[pos_] - '0');
      // One past INT_MAX still fits a negated INT_MIN.
      if (v > static_cast<long long>(INT_MAX) + 1) return false;
      ++pos_;
    }
    return true;
  }

  const str& t_;
  int pos_ = 0;
};

}  // namespace

bool compare_values(const str& lhs, int op, const str& rhs) {
  // Handled ahead of the range test below, which would turn CMP_TRUTH away as greater than CMP_GE.
  if (op == CMP_TRUTH) return rhs.empty() && !lhs.empty() && !is_false_word(lhs);
  if (op < CMP_EQ || op > CMP_GE) return false;
  int c;
  // One side that is no number makes it a text comparison: "10" is greater than "9" but less than
  // "9a".
  if (lhs.is_number() && rhs.is_number()) {
    c = compare_decimal(lhs, rhs);
  } else {
    c = std::strcmp(lhs.c_str(), rhs.c_str());
  }
  switch (op) {
    case CMP_EQ: return c == 0;
    case CMP_NE: return c != 0;
    case CMP_LT: return c < 0;
    case CMP_LE: return c <= 0;
    case CMP_GT: return c > 0;
    default: return c >= 0;
  }
}

void parse_comparison(const str& expression, str& lhs, int& op, str& rhs) {
  static const struct {
    const char* text;
    int op;
  } kWordOps[] = {{" eq ", CMP_EQ}, {" ne ", CMP_NE}, {" lt ", CMP_LT},
                  {" le ", CMP_LE}, {" gt ", CMP_GT}, {" ge ", CMP_GE}};

  const str text = expression.trim(StrConst::kWhiteSpace);
  int best = -1;
  int best_len = 0;
  int best_op = CMP_TRUTH;

  // Symbolic forms: the first byte that starts one, a following '=' making
  // the two-character form.
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    if (c != '=' && c != '!' && c != '<' && c != '>') continue;
    bool eq_next = i + 1 < text.length() && text[i + 1] == '=';
    best = i;
    best_len = eq_next ? 2 : 1;
    switch (c) {
      case '=': best_op = CMP_EQ; break;
      case '!': best_op = CMP_NE; break;
      case '<': best_op = eq_next ? CMP_LE : CMP_LT; break;
      default: best_op = eq_next ? CMP_GE : CMP_GT; break;
    }
    break;
  }
  for (const auto& w : kWordOps) {
    // A word needs its blanks on both sides, and the text is trimmed, so "eq b" holds no operator.
    // A word replaces a symbol only when it starts earlier: "a lt b=c" splits at " lt ".
    int at = text.find(str(w.text));
    if (at >= 0 && (best < 0 || at < best)) {
      best = at;
      best_len = static_cast<int>(std::strlen(w.text));
      best_op = w.op;
    }
  }

  if (best < 0) {
    lhs = text;
    op = CMP_TRUTH;
    rhs = str();
    return;
  }
  lhs = text.substr(0, best).trim(StrConst::kWhiteSpace);
  op = best_op;
  // best_len covers the blanks of a word too: in "x lt 5" the match starts at 1 with length 4, and
  // the right side starts at 5.
  rhs = text.substr(best + best_len).trim(StrConst::kWhiteSpace);
}

const str& compare_operator_text(int op) {
  // Indexed by the operator code, so the order must follow compare_op.
  static const str kOpTexts[] = {str("=="), str("!="), str("<"), str("<="), str(">"), str(">=")};
  if (op < CMP_EQ || op > CMP_GE) return StrConst::kEmpty;
  return kOpTexts[op];
}

arith_expr::arith_expr(const str& text) {
  // The parser keeps a reference to the text, which is enough because it does not outlive this
  // constructor.
  arith_parser p(text);
  int v = 0;
  if (p.run(v)) {
    valid_ = true;
    value_ = v;
  }
}
