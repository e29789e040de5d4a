// Documents are templates: Repeat elements unrolled over a list of values,
// If, Elif and Else kept or dropped by a condition, and "$(" ... ")"
// macros replaced by language texts and `$` functions.

#include "core/expr.h"
#include "core/log.h"
#include "core/text_util.h"
#include "core/var_set.h"
#include "gui/base/services.h"
#include "gui/minibrowser/browser.h"
#include "settings/language.h"

namespace minibrowser {

list<str> split_by_first_char(const str& text) {
  list<str> pieces;
  if (text.length() < 2) return pieces;
  const char separator = text[0];
  int start = 1;
  while (start < text.length()) {
    int end = text.find(separator, start);
    if (end < 0) end = text.length();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

namespace {

// Every occurrence of `token` in the text replaced by `value` (exact
// search), unless the text would grow past `limit` bytes: false then, and
// the text as it was.
bool replace_within(str& text, const str& token, const str& value, int limit) {
  if (token.empty()) return true;
  const long long growth = static_cast<long long>(value.length()) - token.length();
  long long length = text.length();
  for (int from = 0;;) {
    int at = text.find(token, true, from);
    if (at < 0) break;
    length += growth;
    if (length > limit) return false;
    from += at + token.length();
  }
  text = text.replace_all(token, value);
  return true;
}

}  // namespace

str browser::MbExpand(const str& text) {
  static const str kOpen("$(");
  static const str kClose(")");
  str out;
  expand(text, kOpen, kClose, out);
  return out;
}

bool browser::MbExpandLater(str& text) {
  static const str kOpen("$[");
  static const str kClose("]");
  str out;
  bool whole = expand(text, kOpen, kClose, out);
  text = out;
  return whole;
}

bool browser::expand_fragment(WebUri& target) {
  str fragment = target.GetFragment();
  if (!MbExpandLater(fragment)) {
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_xml_response));
    return false;
  }
  target.SetFragment(fragment);
  return true;
}

// A macro's value, counted against the bound of the expansion that asks
// for it; empty once the bound is passed.
str browser::take_expansion(const str& value) {
  if (expansion_overflow_) return str();
  if (value.length() > expansion_left_) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: macros expand past their bound\n");
    expansion_overflow_ = true;
    if (parse_budget_ >= 0) parse_overflowed_ = true;
    return str();
  }
  expansion_left_ -= value.length();
  return value;
}

bool browser::expand(const str& text, const str& open, const str& close, str& out) {
  static const var_set kNoContext;
  // Nothing to expand: the text as it is, as the expansion would give it.
  const int first_open = text.find(open, true);
  if (first_open < 0) {
    out = text;
    return true;
  }
  // A macro's function may expand a text of its own: that one shares the
  // outer expansion's bound.
  const bool outer = expansion_depth_ == 0;
  if (outer) {
    expansion_left_ = kMaxExpansion;
    if (parse_budget_ >= 0 && parse_budget_ < expansion_left_) expansion_left_ = parse_budget_;
    expansion_overflow_ = false;
  }
  const int left_before = expansion_left_;
  ++expansion_depth_;
  // One macro alone, its name free of markers: its value, which only needs
  // the passes below when it holds a macro of its own.
  bool done = false;
  const int n = text.length();
  const int inner_length = n - open.length() - close.length();
  if (first_open == 0 && inner_length >= 0 && text.ends_with(close, true)) {
    const str inner = text.substr(open.length(), inner_length);
    if (inner.find(open, true) < 0 && inner.find(close, true) < 0) {
      str value = mb_expand_macro(inner);
      if (value.find(open, true) < 0) {
        out = take_expansion(value);
        done = true;
      }
    }
  }
  if (!done) {
    out = apply_expansion(
        text, [this](const str& inner, const var_set&) { return take_expansion(mb_expand_macro(inner)); }, open,
        close, kNoContext, false);
  }
  --expansion_depth_;
  const bool whole = !expansion_overflow_;
  if (outer && parse_budget_ >= 0) parse_budget_ -= left_before - expansion_left_;
  return whole;
}

str browser::mb_expand_macro(const str& inner) {
  static const str kDollar("$");
  // A name begins with a letter, a language text's number never does.
  const char first = inner.empty() ? '\0' : inner[0];
  const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  if (!letter && inner.is_number()) return settings_.text(inner.to_int(0));
  // The name, then the argument after the first ':'; empty without the
  // variable.
  const int colon = inner.find(':');
  if (colon < 0) return MbCallVar(kDollar, inner, str(), str());
  return MbCallVar(kDollar, inner.left(colon), inner.substr(colon + 1), str());
}

void browser::MbApplyRepeats(xml_tree& parent) {
  repeat_budget_ = kMaxRepeatOutput;
  apply_repeats(parent, 0);
}

void browser::apply_repeats(xml_tree& parent, int depth) {
  list<xml_tree>& children = parent.GetChildList();
  for (auto it = children.begin(); it.valid();) {
    if (it->GetTagName() != "Repeat") {
      apply_repeats(*it, depth);
      ++it;
      continue;
    }
    unroll_repeat(parent, it, depth);
  }
}

// Replaces the Repeat at `it` by its output, whose own Repeats are
// unrolled first; `it` ends on the element after the output.
void browser::unroll_repeat(xml_tree& parent, xml_tree::child_iterator& it, int depth) {
  list<str> values = split_by_first_char(MbExpand(it->GetAttribute("values")));
  list<str> tokens = split_by_first_char(it->GetAttribute("token"));
  str body = it->GetInnerXml();
  parent.RemoveChild(it);
  if (values.empty() || tokens.empty()) return;
  if (depth >= kMaxRepeatDepth) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: Repeat nested deeper than %d dropped\n", kMaxRepeatDepth);
    return;
  }
  str output;
  auto value = values.begin();
  while (value.valid()) {
    str copy = body;
    bool fits = true;
    for (const str& token : tokens) {
      if (!value.valid()) break;
      // A value may hold a later token: the copy is measured before it grows.
      fits = replace_within(copy, token, *value, repeat_budget_ - output.length());
      if (!fits) break;
      ++value;
    }
    if (fits) output += copy;
    if (!fits || output.length() > repeat_budget_) {
      log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: Repeat output over %d bytes dropped\n", kMaxRepeatOutput);
      repeat_budget_ = 0;
      return;
    }
  }
  repeat_budget_ -= output.length();
  if (output.empty()) return;
  xml_tree produced;
  produced.SetInnerXml(output);
  apply_repeats(produced, depth + 1);
  parent.InsertChildren(produced, it);
}

bool browser::evaluate_condition(const str& condition, bool expand) {
  str lhs;
  str rhs;
  int op = CMP_TRUTH;
  parse_comparison(condition, lhs, op, rhs);
  // A leading "!" (not "!=") negates the rest.
  str trimmed = condition.trim();
  bool negate = lhs.empty() && op == CMP_NE && trimmed.starts_with("!") && !trimmed.starts_with("!=");
  if (negate) {
    str rest = rhs;
    parse_comparison(rest, lhs, op, rhs);
  }
  if (expand && !contexts_.empty()) {
    mb_context& c = current();
    c.reveal_passwords = c.is_trusted() ? 1 : 0;
    lhs = MbExpand(lhs);
    rhs = MbExpand(rhs);
    if (!contexts_.empty()) current().reveal_passwords = 0;
  } else if (expand) {
    lhs = MbExpand(lhs);
    rhs = MbExpand(rhs);
  }
  bool result = compare_values(lhs, op, rhs);
  return negate ? !result : result;
}

void browser::MbApplyConditions(xml_tree& parent) {
  list<xml_tree>& children = parent.GetChildList();
  // Set while the element at `it` continues the chain of a false If.
  bool chained = false;
  for (auto it = children.begin(); it.valid();) {
    const str& tag = it->GetTagName();
    bool is_if = tag == "If" || (chained && tag == "Elif");
    bool is_else = chained && tag == "Else";
    chained = false;
    if (!is_if && !is_else) {
      MbApplyConditions(*it);
      ++it;
      continue;
    }
    bool holds = is_else || evaluate_condition(it->GetAttribute("condition"), true);
    if (!holds) {
      parent.RemoveChild(it);
      while (it.valid() && it->GetTagName().starts_with("!")) parent.RemoveChild(it);
      chained = it.valid() && (it->GetTagName() == "Elif" || it->GetTagName() == "Else");
      continue;
    }
    auto first = parent.InsertChildren(*it, it);
    parent.RemoveChild(it);
    while (it.valid() && (it->GetTagName() == "Elif" || it->GetTagName() == "Else" ||
                          it->GetTagName().starts_with("!")))
      parent.RemoveChild(it);
    // The kept content is walked too, so nested conditions are evaluated.
    if (first.valid()) it = first;
  }
}

}  // namespace minibrowser
