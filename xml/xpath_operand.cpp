// Xpath predicates: operands and conditions.

#include "core/expr.h"
#include "core/log.h"
#include "xml/xpath.h"
#include "xml/xpath_private.h"

namespace {

// The format must hold exactly one %s, which receives the value.
void log_error(const char* format, const str& value) {
  if (log_get_level() >= LOG_CRITIC) log_printf(LOG_CRITIC, LOG_MOD_PHN, format, value.c_str());
}

bool begins(const str& text, const char* mark) { return text.starts_with(str(mark), true); }

// The name (or "*") inside attribute(...) or after attribute:.
str attribute_selector(str& text) {
  // The matched selector is cut off the text. An empty result means that neither a star nor a name
  // stood there.
  text = xpath_trim(text);
  if (begins(text, "*")) {
    text.cut(1);
    return str("*");
  }
  return xpath_scan_name(text);
}

// XpathCondition::ToString indexes this table with the operator code, so the order must follow the
// CMP_ values.
const char* const kSigns[] = {"=", "!=", "<", "<=", ">", ">="};

}  // namespace

// --- XpathOperand -------------------------------------------------------------

XpathOperand::XpathOperand() = default;
XpathOperand::XpathOperand(const XpathOperand& other) = default;
XpathOperand& XpathOperand::operator=(const XpathOperand& other) = default;
XpathOperand::~XpathOperand() = default;

// The kind starts as kNone and is set once a form has been recognised, so an early return after an
// error leaves an operand that yields no value. Literals are tried first, since a quote or a digit
// cannot begin a path step.
XpathOperand::XpathOperand(str& source) {
  source = xpath_trim(source);
  if (source.empty() || parse_literal(source)) return;

  // The path takes the steps it understands and leaves the selector. From b/@v<3 it takes b and
  // leaves @v<3; the code below then reads v and leaves <3 for the condition.
  path.SetExpression(source);
  source = xpath_trim(source);
  bool attribute = begins(source, "@");
  if (attribute) source.cut(1);
  str name = xpath_scan_name(source);
  source = xpath_trim(source);
  char next = source.empty() ? 0 : source[0];

  if (attribute) {
    kind = kAttribute;
    if (name.empty() && next == '*') {
      text = str("*");
      source = xpath_trim(source.substr(1));
    } else {
      text = name;
    }
    return;
  }
  // No selector follows the path: in b='x' the path took b and the rest begins with the sign. A
  // lone dot comes here as well, with an empty path, and means the text of the tested element.
  if (name.empty()) {
    kind = kText;  // the text of the element the path reaches
    return;
  }
  if (name == "attribute") {
    parse_attribute_call(source, next);
    return;
  }
  if (next != '(') {
    log_error("XpathOperand: expecting %s to be a function, but it isnt\n", name);
    return;
  }
  // Both call parsers expect the opening bracket and the blanks after it to be gone.
  source.cut(1);
  source = xpath_trim(source);
  if (name == "text" || name == "position" || name == "last") {
    parse_selector_call(name, source);
    return;
  }
  parse_call(name, source);
}

// A quoted or decimal literal, or the refused '*'; false when the source
// starts with none of them.
bool XpathOperand::parse_literal(str& source) {
  // The source must not be empty; the constructor checks that first. True means that the text was
  // dealt with here, not that it was good: after an error the kind is still kNone.
  char c = source[0];
  if (c == '"' || c == '\'') {
    // The literal runs to the next quote of the same sort, so the other sort may appear inside.
    // For 'a b'] the closing quote is at 4, the text is the 3 characters from 1, and cutting 5
    // leaves the bracket.
    int close = source.find(c, 1);
    if (close < 0) {
      log_error(c == '"' ? "XpathOperand: invalid operand which starts with dbl-quote but doesn't end with it: %s\n"
                         : "XpathOperand: invalid operand which starts with quote but doesn't end with it: %s\n",
                source.substr(1));
      return true;
    }
    text = source.substr(1, close - 1);
    source.cut(close + 1);
    kind = kLiteral;
    return true;
  }
  // Digits alone are taken, without sign or fraction: 12] gives 12 and leaves the bracket.
  if (c >= '0' && c <= '9') {
    int i = 0;
    while (i < source.length() && source[i] >= '0' && source[i] <= '9') ++i;
    text = source.substr(0, i);
    source.cut(i);
    kind = kLiteral;
    return true;
  }
  if (c == '*') {
    log_error("XpathOperand: invalid operand '*' (any) at : %s\n'*' is only allowed for describing attribute names and element nodes\n",
              source);
    source.cut(1);
    return true;
  }
  return false;
}

// attribute(name), attribute::name or a plain attribute named "attribute".
void XpathOperand::parse_attribute_call(str& source, char next) {
  if (next == '(') {
    source.cut(1);
    str selected = attribute_selector(source);
    int close = source.find(')');
    if (close < 0) {
      log_error("XpathOperand: invalid attribute-fkt which starts with '(' but has no closing ')' at: %s\n",
                source);
      return;
    }
    source.cut(close + 1);
    text = selected;
  } else if (next == ':') {
    source.cut(2);
    text = attribute_selector(source);
  } else {
    text = str("attribute");
  }
  kind = kAttribute;
}

// text(), position() and last() (with an optional "-n" after last()).
void XpathOperand::parse_selector_call(const str& name, str& source) {
  // The opening bracket is already gone, so an empty argument list shows as a closing bracket
  // right at the front.
  if (!begins(source, ")")) {
    log_error(name == "text"       ? "XpathOperand: invalid text selector cause it doesn't have brackets at %s\n"
              : name == "position" ? "XpathOperand: invalid position selector cause it doesn't have brackets at %s\n"
                                   : "XpathOperand: invalid last-function cause it doesn't have empty brackets at %s\n",
              source);
    return;
  }
  source.cut(1);
  if (name == "text") {
    kind = kText;
    text = str("text");
  } else if (name == "position") {
    kind = kPosition;
    text = str("position");
  } else {
    kind = kFunction;
    text = str("last");
    // In last()-1 the operand after the minus becomes the single argument, which GetValue
    // subtracts from the child count.
    source = xpath_trim(source);
    if (begins(source, "-")) {
      source.cut(1);
      arguments.push_back(XpathOperand(source));
    }
  }
}

// Any other function: its comma-separated arguments up to the ")".
void XpathOperand::parse_call(const str& name, str& source) {
  // An unknown function is still parsed and kept, so ToString can write it out, but GetValue finds
  // no value for it.
  if (!(name == "min") && !(name == "max") && log_get_level() >= LOG_WARN)
    log_printf(LOG_WARN, LOG_MOD_PHN, "Warning: Xpath has unrecognized function: %s\n", name.c_str());
  for (;;) {
    source = xpath_trim(source);
    int before = source.length();
    XpathOperand argument(source);
    // An operand that took no text is not an argument. With f() the source is just the closing
    // bracket, nothing is consumed, and the list stays empty. This also ends the loop, since each
    // further round must have shortened the source.
    bool consumed = source.length() < before;
    if (consumed) arguments.push_back(argument);
    source = xpath_trim(source);
    if (!consumed || !begins(source, ",")) break;
    source.cut(1);
  }
  if (!begins(source, ")")) {
    log_error("XpathOperand: error while parsing function arguments, couldn't find ')' in %s\n", source);
    arguments.clear();
    return;
  }
  source = xpath_trim(source.substr(1));
  // Set last, so that a missing bracket leaves the kind at kNone.
  kind = kFunction;
  text = name;
}

str XpathOperand::GetValue(const xml_tree& root, const xml_tree& element, int count, int position,
                           int& found) const {
  // Cleared first, so each early return reports that there is no value. An empty string with found
  // set is a real value.
  found = 0;
  switch (kind) {
    case kAttribute: {
      // An empty path reaches the tested element itself.
      const xml_tree& reached = path.Apply(root, element);
      if (!reached.IsValid()) return str();
      if (text.equals(str("*"), true)) {
        auto first = reached.AttributesBegin();
        if (!first.valid()) return str();
        found = 1;
        return first->value;
      }
      if (!reached.HasAttribute(text)) return str();
      found = 1;
      return reached.GetAttribute(text);
    }
    case kText: {
      const xml_tree& reached = path.Apply(root, element);
      if (!reached.IsValid()) return str();
      // Set even when the text is empty, so the predicate [b] holds for an element whose b has no
      // content.
      found = 1;
      return reached.GetText();
    }
    case kFunction: {
      if (text == "min" || text == "max") {
        list<str> values;
        // An argument may give several values, one for each match of its path, and all of them
        // compete together.
        for (auto a = arguments.begin(); a.valid(); ++a) {
          list<str> more = a->GetValues(root, element, count, position);
          values.splice(list<str>::iterator(), more);
        }
        if (values.empty()) return str();
        int op = text == "min" ? CMP_LT : CMP_GT;
        str best = values.front();
        // The first value is already the best, so the loop starts at the second. For min over 5,
        // 2, 7 the best goes from 5 to 2 and stays there, as 7 is not less than 2. Equal values
        // keep the earlier one.
        for (auto v = ++values.begin(); v.valid(); ++v)
          if (compare_values(*v, op, best)) best = *v;
        if (log_get_level() >= LOG_NOTICE)
          log_printf(LOG_NOTICE, LOG_MOD_PHN, "XpathOperand: %s() = %s\n", text.c_str(), best.c_str());
        found = 1;
        return best;
      }
      if (text == "last") {
        // Positions start at 1, so the count is also the position of the last child: with 5
        // children last() gives 5 and last()-1 gives 4.
        int index = count;
        if (!arguments.empty()) {
          int argument_found = 0;
          index -= arguments.front().GetValue(root, element, count, position, argument_found).to_int(0);
        }
        str value(index, 0);
        if (log_get_level() >= LOG_NOTICE)
          log_printf(LOG_NOTICE, LOG_MOD_PHN, "XpathOperand: index calculates to = %s\n", value.c_str());
        found = 1;
        return value;
      }
      log_error("XpathOperand: cannot calculate unknown function %s\n", text);
      return str();
    }
    case kLiteral:
      found = 1;
      return text;
    case kPosition:
      found = 1;
      return str(position, 0);
    default:
      return str();
  }
}

// Unlike GetValue, this follows every match of the path instead of the first. Functions and
// constants add at most one value, and an operand without a value gives an empty list.
list<str> XpathOperand::GetValues(const xml_tree& root, const xml_tree& element, int count,
                                  int position) const {
  list<str> values;
  switch (kind) {
    case kAttribute:
      return path.FetchAttributeValues(root, element, text);
    case kText:
      return path.FetchTexts(root, element);
    case kFunction:
      if (text == "min" || text == "max" || text == "last") {
        int found = 0;
        str value = GetValue(root, element, count, position, found);
        if (found) values.push_back(value);
      }
      return values;
    case kLiteral:
      values.push_back(text);
      return values;
    case kPosition:
      values.push_back(str(position, 0));
      return values;
    default:
      return values;
  }
}

str XpathOperand::ToString() const {
  str route = path.ToString();
  switch (kind) {
    case kLiteral:
      // A number is written bare, so that [2] is still recognised as a position when parsed again.
      return text.is_number() ? text : str("\"") + text + "\"";
    case kAttribute:
      // After a path the long form is used; parse_step turns attribute:: back into @ when it reads
      // the text.
      return route.empty() ? str("@") + text : route + "/attribute::" + text;
    case kText:
      // An empty text marks an operand written as a bare path, such as b; the selector text() is
      // written only if it was given.
      if (text.empty()) return route;
      return route.empty() ? str("text()") : route + "/text()";
    case kFunction:
    case kPosition: {
      str out = route;
      if (!route.empty() && !text.empty()) out.append('/');
      out.append(text);
      out.append('(');
      // The argument of last() belongs behind the brackets after a minus, not between them.
      if (text == "last") {
        out.append(')');
        if (!arguments.empty()) {
          out.append('-');
          out.append(arguments.front().ToString());
        }
        return out;
      }
      bool first = true;
      for (auto a = arguments.begin(); a.valid(); ++a) {
        if (!first) out.append(',');
        first = false;
        out.append(a->ToString());
      }
      out.append(')');
      return out;
    }
    default:
      return str();
  }
}

// --- XpathCondition --------------------------------------------------------------

XpathCondition::XpathCondition() = default;

XpathCondition::XpathCondition(str& source) {
  // The caller has checked that the text begins with the bracket. Each operand then cuts its own
  // part off the front, so the order of the steps below is the order of the text.
  source.cut(1);  // the "["
  left = XpathOperand(source);
  if (left.Kind() == XpathOperand::kNone) {
    if (log_get_level() >= LOG_NOTICE)
      log_printf(LOG_NOTICE, LOG_MOD_PHN,
                 "XpathCondition: invalid condition cause couldn't parse first operand near: %s\n",
                 source.c_str());
    return;
  }
  source = xpath_trim(source);
  if (begins(source, "]")) {
    source = xpath_trim(source.substr(1));
    // Without a sign the left operand decides the meaning. An attribute or text asks whether it
    // exists; a number or last() is an index. Anything else keeps operator 6 and an empty right
    // operand, so the predicate does not hold.
    int k = left.Kind();
    if (k == XpathOperand::kAttribute || k == XpathOperand::kText) {
      existence = 1;
    } else if ((k == XpathOperand::kLiteral && left.Text().is_number()) ||
               (k == XpathOperand::kFunction && left.Text() == "last")) {
      // An index is stored as a comparison with the position, so [2] is evaluated as 2=position().
      // The named string is needed because the operand constructor eats its source through a
      // reference.
      op = CMP_EQ;
      str position("position()");
      right = XpathOperand(position);
    } else {
      log_error("XpathCondition: invalid condition cause no compare sign and neither attribute nor text nor position inquired. (just before: %s)\n",
                source);
    }
    return;
  }

  // The first entry that fits wins, so <= and >= must stand before < and >. Otherwise <=3 would be
  // read as < and leave =3 for the right operand.
  static const struct {
    const char* sign;
    int op;
  } kOperators[] = {{"=", CMP_EQ},  {"eq", CMP_EQ}, {"!=", CMP_NE}, {"ne", CMP_NE},
                    {"<=", CMP_LE}, {"le", CMP_LE}, {">=", CMP_GE}, {"ge", CMP_GE},
                    {"<", CMP_LT},  {"lt", CMP_LT}, {">", CMP_GT},  {"gt", CMP_GT}};
  int sign_length = 0;
  for (const auto& candidate : kOperators) {
    if (begins(source, candidate.sign)) {
      op = candidate.op;
      sign_length = static_cast<int>(str(candidate.sign).length());
      break;
    }
  }
  if (sign_length == 0) {
    op = 6;
    log_error("XpathCondition: unknown comparison sign at: %s\n", source);
    return;
  }
  source = xpath_trim(source.substr(sign_length));
  right = XpathOperand(source);
  source = xpath_trim(source);
  if (begins(source, "]")) source.cut(1);
  else log_error("XpathCondition: invalid condition cause doesn't end with ']': %s\n", source);
}

int XpathCondition::Evaluate(const xml_tree& root, const xml_tree& element, int count,
                             int position) const {
  int left_found = 0;
  str left_value = left.GetValue(root, element, count, position, left_found);
  // An existence test has no right operand, so it must return before one is asked for.
  if (existence) return left_found;
  int right_found = 0;
  str right_value = right.GetValue(root, element, count, position, right_found);
  // Both values must exist, for != too: [@a!='x'] fails on an element without a. The same check
  // keeps operator 6 away from compare_values, since the right operand is then empty.
  return left_found && right_found && compare_values(left_value, op, right_value) ? 1 : 0;
}

str XpathCondition::ToString() const {
  str out = left.ToString();
  // An operand for the tested element's own text is written as an empty string; the dot makes it
  // parse again.
  if (out.empty()) out = str(".");
  if (op >= 0 && op <= 5 && !existence && right.Kind() != XpathOperand::kNone) {
    out.append(kSigns[op]);
    out.append(right.ToString());
  }
  // Undoes the expansion of an index made while parsing: 2=position() becomes 2 and
  // last()-1=position() becomes last()-1.
  str tail("=position()");
  if (out.length() >= tail.length() && out.right(tail.length()) == tail)
    out.cut(0, out.length() - tail.length());
  return out;
}
