// Xpath expressions: step parsing, matching and the walks over a tree.

#include "xml/xpath.h"

#include "core/log.h"
#include "xml/xpath_private.h"

namespace {

// The invalid element that first-match failures return. Cleared before
// every use, since nested evaluations share it.
xml_tree& failure_element() {
  // Allocated once and never deleted, so references to it stay usable for as long as the program
  // runs.
  static xml_tree* element = new xml_tree();
  element->Clear();
  return *element;
}

// Parses one step off the front of the text; returns its kind.
int parse_step(str& text, XpathStep& step) {
  // An axis prefix is first rewritten to its short form, so the branches below deal with one
  // spelling: attribute::id becomes @id and then ends the path like a typed @id.
  text = xpath_trim(text);
  str name = xpath_scan_name(text);
  if (text.starts_with(str("::"), true)) {
    if (name == "attribute") text = str("@") + text.substr(2);
    else if (name == "self") text = str(".") + text.substr(2);
    else if (name == "child") text = text.substr(2);
    else return XpathStep::kUnrecognised;
    // The rewrite put new text in front. After @ or . this scan gives an empty name, which selects
    // the symbol branches; after child:: it gives the element name.
    text = xpath_trim(text);
    name = xpath_scan_name(text);
  }
  text = xpath_trim(text);
  int kind;
  if (name.empty()) {
    // The two-dot test must come before the one-dot test, which would match it too. A slash here
    // is the second of a pair, as SetExpression has already eaten the first.
    if (text.starts_with(str(".."), true) || text.starts_with(str("/"), true)) {
      return XpathStep::kUnrecognised;
    } else if (text.starts_with(str("."), true)) {
      kind = XpathStep::kSelf;
      text = xpath_trim(text.substr(1));
    } else if (text.starts_with(str("*"), true)) {
      kind = XpathStep::kElement;
      step.name_test = str("*");
      text = xpath_trim(text.substr(1));
    } else if (text.starts_with(str("@"), true)) {
      // The @ stays in the text, because XpathOperand looks for it after the path to learn that an
      // attribute follows.
      return XpathStep::kEnd;
    } else {
      return XpathStep::kUnrecognised;
    }
  } else if (text.starts_with(str("("), true)) {
    // A function (text(), last(), ...): left whole for the operand parser.
    text = name + text;
    return XpathStep::kEnd;
  } else {
    kind = XpathStep::kElement;
    step.name_test = name;
  }
  while (text.starts_with(str("["), true)) {
    step.predicates.push_back(XpathCondition(text));
    text = xpath_trim(text);
  }
  return kind;
}

// The name is compared before the predicates, which may run walks of their own, so those run just
// for elements whose name fits.
bool match_step(const XpathStep& step, const xml_tree& root, const xml_tree& element, int count,
                int position) {
  if (element.GetTagName().empty()) return false;  // text nodes are no elements
  if (!step.name_test.equals(str("*"), true) && !step.name_test.equals(element.GetTagName(), true))
    return false;
  for (auto it = step.predicates.begin(); it.valid(); ++it)
    if (!it->Evaluate(root, element, count, position)) return false;
  return true;
}

}  // namespace

str xpath_trim(const str& text) { return text.trim(StrConst::kWhiteSpace); }

// Cuts the name off the text. A text that doesn't begin with a letter or underscore gives an empty
// name and stays unchanged. One colon belongs to the name, two end it: ns:a/b gives ns:a, while
// child::b gives child and leaves ::b.
str xpath_scan_name(str& text) {
  const char* d = text.data();
  int n = text.length();
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (n == 0 || !(is_alpha(d[0]) || d[0] == '_')) return str();
  int i = 1;
  while (i < n) {
    char c = d[i];
    if (c == ':' && i + 1 < n && d[i + 1] == ':') break;
    if (is_alpha(c) || (c >= '0' && c <= '9') || c == ':' || c == '_' || c == '.' || c == '-') ++i;
    else break;
  }
  str name = text.substr(0, i);
  text.cut(i);
  return name;
}

// --- Xpath --------------------------------------------------------------------

struct Xpath::collector {
  // Selects what WalkAll gathers: elements go to the first list, attribute values and texts to the
  // second.
  collect what;
  str attribute;
  list<const xml_tree*> elements;
  list<str> values;
};

Xpath::Xpath() = default;

Xpath::Xpath(const str& expression, int threshold, int nearest_match)
    : log_threshold(threshold), nearest(nearest_match) {
  // SetExpression eats the text it parses, so it works on a copy.
  str copy = expression;
  SetExpression(copy);
}

Xpath::Xpath(const Xpath& other) = default;
Xpath& Xpath::operator=(const Xpath& other) = default;
Xpath::~Xpath() = default;

int Xpath::StepCount() const { return steps.count(); }

bool Xpath::Logs(int level) const { return log_threshold >= level && log_get_level() >= level; }

void Xpath::LogMatched(const xml_tree& element) const {
  if (Logs(LOG_DEBUG2))
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Xpath matched element node %s\n", element.GetTagName().c_str());
}

void Xpath::LogFailed() const {
  if (Logs(LOG_DEBUG2)) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Xpath failed to find matching element node\n");
}

// Steps are added to those already held, so Fetch clears the list before it parses anew. For
// a/b/@id the loop pushes a, eats the slash, pushes b, eats the next slash and stops with @id
// left.
void Xpath::SetExpression(str& expression) {
  if (expression.empty()) {
    valid = 0;
    steps.clear();
    return;
  }
  if (Logs(LOG_INFO)) log_printf(LOG_INFO, LOG_MOD_PHN, "Xpath applies: %s\n", expression.c_str());
  valid = 1;
  expression = xpath_trim(expression);
  absolute = expression.starts_with(str("/"), true) ? 1 : 0;
  if (absolute) expression = xpath_trim(expression.substr(1));
  for (;;) {
    int before = expression.length();
    XpathStep step;
    int kind = parse_step(expression, step);
    if (kind == XpathStep::kUnrecognised) {
      if (Logs(LOG_INFO))
        log_printf(LOG_INFO, LOG_MOD_PHN, "Xpath contains unrecognized steps, aborting\n");
      // A trailing slash ends here too: a/ leaves no text for the second step, so the step a is
      // dropped as well.
      valid = 0;
      steps.clear();
      return;
    }
    if (kind == XpathStep::kEnd || expression.length() == before) return;
    // A self step is not stored, so a lone dot gives an empty list, which Walk resolves to the
    // context itself.
    if (kind == XpathStep::kElement) steps.push_back(step);
    expression = xpath_trim(expression);
    if (!expression.starts_with(str("/"), true)) return;
    expression = xpath_trim(expression.substr(1));
  }
}

str Xpath::ToString() const {
  if (!valid) return str();
  str out;
  for (auto it = steps.begin(); it.valid(); ++it) {
    out.append('/');
    out.append(it->name_test);
    for (auto p = it->predicates.begin(); p.valid(); ++p) {
      out.append('[');
      out.append(p->ToString());
      out.append(']');
    }
  }
  // Each step was written with a slash in front; a relative expression drops the first one, so
  // /a/b[2] becomes a/b[2].
  if (!absolute && !out.empty()) out.cut(1);
  return out;
}

const xml_tree& Xpath::Fetch(const xml_tree& tree, const str& expression) {
  if (!tree.IsValid()) return tree;
  if (!expression.empty()) {
    steps.clear();
    str rest = expression;
    SetExpression(rest);
    rest = xpath_trim(rest);
    if (!rest.empty() && log_get_level() >= LOG_WARN)
      log_printf(LOG_WARN, LOG_MOD_PHN, "Warning, parts of Xpath could not be parsed: %s\n", rest.c_str());
  }
  const xml_tree& found = Apply(tree, tree);
  if (found.IsValid() && log_threshold >= LOG_INFO && log_get_level() >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Xpath succesfully fetched: %s\n", ToString().c_str());
  return found;
}

const xml_tree& Xpath::Apply(const xml_tree& root, const xml_tree& context) const {
  // An invalid context tells Walk to begin at the root itself. Predicates may clear the shared
  // element again during the walk, which changes nothing, as it is already invalid.
  if (absolute) return Walk(root, failure_element(), steps.begin());
  return Walk(root, context, steps.begin());
}

const xml_tree& Xpath::Walk(const xml_tree& root, const xml_tree& context,
                            list<XpathStep>::const_iterator step) const {
  // All steps are used up, so the context is the match. With no steps from the start the given
  // context comes back, which is how the operand @id reads the tested element itself.
  if (!step.valid()) return context;
  const XpathStep& current = *step;
  auto next = step;
  ++next;

  // Without a context the first step is tested against the root, which counts as the only child,
  // hence 1 and 1. A root without a tag name is a mere container: the other branch matches the
  // step against its children.
  if (!context.IsValid() && root.IsValid() && !root.GetTagName().empty()) {
    if (match_step(current, root, root, 1, 1)) {
      LogMatched(root);
      return Walk(root, root, next);
    }
    if (nearest) return root;
  } else if (context.IsValid() || (root.IsValid() && root.GetTagName().empty())) {
    const xml_tree& parent = context.IsValid() ? context : root;
    int count = parent.ChildCount();
    int position = 0;
    for (auto child = parent.ChildrenBegin(); child.valid(); ++child) {
      // The position counts each child, whatever its name: among the children a, b, b the step
      // b[2] takes the first b.
      ++position;
      if (match_step(current, root, *child, count, position)) {
        LogMatched(*child);
        // The result of the deeper walk is final. For a/b with an empty a followed by an a that
        // holds b, this fails, while WalkAll finds the b.
        return Walk(root, *child, next);
      }
    }
    if (nearest) {
      // The deepest element reached: the first child of the step's name,
      // or the element whose children were searched.
      XpathStep bare;
      // Without predicates the name alone decides, so b[9] gives the first b when no child
      // satisfies the full step.
      bare.name_test = current.name_test;
      position = 0;
      for (auto child = parent.ChildrenBegin(); child.valid(); ++child)
        if (match_step(bare, root, *child, count, ++position)) return *child;
      return parent;
    }
  }
  LogFailed();
  return failure_element();
}

void Xpath::WalkAll(const xml_tree& root, const xml_tree& context,
                    list<XpathStep>::const_iterator step, collector& out) const {
  bool log = out.what == collect::elements;
  if (!step.valid()) {
    // An absolute expression without steps arrives here with the caller's local invalid element;
    // returning keeps a pointer to that local out of the result.
    if (!context.IsValid()) return;
    if (out.what == collect::elements) {
      out.elements.push_back(&context);
    } else if (out.what == collect::texts) {
      out.values.push_back(context.GetText());
    } else {
      bool any = out.attribute.equals(str("*"), true);
      for (auto a = context.AttributesBegin(); a.valid(); ++a)
        if (any || a->name == out.attribute) out.values.push_back(a->value);
    }
    return;
  }
  const XpathStep& current = *step;
  auto next = step;
  ++next;
  if (!context.IsValid() && root.IsValid() && !root.GetTagName().empty()) {
    if (match_step(current, root, root, 1, 1)) {
      if (log) LogMatched(root);
      WalkAll(root, root, next, out);
    }
  } else if (context.IsValid() || (root.IsValid() && root.GetTagName().empty())) {
    const xml_tree& parent = context.IsValid() ? context : root;
    int count = parent.ChildCount();
    int position = 0;
    for (auto child = parent.ChildrenBegin(); child.valid(); ++child) {
      ++position;
      if (match_step(current, root, *child, count, position)) {
        if (log) LogMatched(*child);
        // The loop goes on after a match, and each branch is followed to its end before the next
        // child, which yields document order.
        WalkAll(root, *child, next, out);
      }
    }
  }
  // Judged by everything gathered so far: once one element is found, later dead ends are not
  // logged.
  if (log && out.elements.empty()) LogFailed();
}

list<const xml_tree*> Xpath::FetchAll(const xml_tree& tree) const {
  collector out{collect::elements, str(), {}, {}};
  if (!tree.IsValid()) return out.elements;
  xml_tree none;
  WalkAll(tree, absolute ? none : tree, steps.begin(), out);
  if (!out.elements.empty() && log_threshold >= LOG_INFO && log_get_level() >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Xpath succesfully fetched: %s\n", ToString().c_str());
  return out.elements;
}

// The values are gathered in a list of this walk's own: predicates met on
// the way run walks of their own.
list<str> Xpath::FetchAttributeValues(const xml_tree& root, const xml_tree& context,
                                      const str& attribute) const {
  collector out{collect::attributes, attribute, {}, {}};
  xml_tree none;
  WalkAll(root, absolute ? none : context, steps.begin(), out);
  return out.values;
}

list<str> Xpath::FetchTexts(const xml_tree& root, const xml_tree& context) const {
  collector out{collect::texts, str(), {}, {}};
  xml_tree none;
  WalkAll(root, absolute ? none : context, steps.begin(), out);
  return out.values;
}
