#pragma once
// Xpath: the program's small path language over xml_tree elements.
//
// Not W3C XPath: it knows child steps, the self step ".", the name wildcard
// "*", predicates in square brackets and, for predicate operands, a closing
// attribute or text() selector. Steps compare the full tag name exactly
// (prefix and case included); attribute names in predicates compare
// without regard to case. An expression is parsed once into steps and then
// applied: the first match (Fetch, Apply), every match (FetchAll), or the
// attribute values or texts of every match.
//
// Examples: "/root/a", "a/b[2]", "item[@type='a']", "x[last()-1]",
// "param[@pname='+sip.rendering']", "x[min(a/@v) < 3]".
//
// There is no backtracking: the first child that matches a step is taken,
// and a later step that fails there fails the whole expression.

#include "core/list.h"
#include "core/str.h"
#include "xml/xml_tree.h"

struct XpathStep;

class Xpath {
 public:
  // An empty expression: no steps, threshold 9, not valid.
  Xpath();
  // Sets threshold and nearest-match flag, then parses the expression.
  Xpath(const str& expression, int log_threshold, int nearest);
  Xpath(const Xpath& other);
  Xpath& operator=(const Xpath& other);
  ~Xpath();

  int IsValid() const { return valid; }
  int IsAbsolute() const { return absolute; }
  int StepCount() const;

  // Parses steps off the front of the text and appends them; the text keeps
  // what could not be parsed (a/b/@id leaves "@id"). An empty text makes
  // the expression invalid; an unsupported step ("..", "//", "x::") makes
  // it invalid and drops every step.
  void SetExpression(str& expression);
  // The parsed expression; it parses back to the same steps.
  str ToString() const;

  // First match searching from the tree; a non-empty expression replaces
  // the parsed steps, an empty one reuses them. An invalid tree is returned
  // itself; no match gives a shared invalid element, valid until the next
  // evaluation. With the nearest-match flag a failing step gives the
  // deepest element reached instead.
  const xml_tree& Fetch(const xml_tree& tree, const str& expression);
  // First match: an absolute expression starts at the root, a relative one
  // at the children of the context.
  const xml_tree& Apply(const xml_tree& root, const xml_tree& context) const;
  // Every match, in document order; the pointers live as long as the tree.
  // Empty for an invalid tree.
  list<const xml_tree*> FetchAll(const xml_tree& tree) const;
  // The stored values (quotes and escapes included) of the named attribute
  // ("*": of every attribute) of every match.
  list<str> FetchAttributeValues(const xml_tree& root, const xml_tree& context,
                                 const str& attribute) const;
  // The decoded text of every match.
  list<str> FetchTexts(const xml_tree& root, const xml_tree& context) const;

 private:
  enum class collect { elements, attributes, texts };
  struct collector;
  const xml_tree& Walk(const xml_tree& root, const xml_tree& context,
                       list<XpathStep>::const_iterator step) const;
  void WalkAll(const xml_tree& root, const xml_tree& context, list<XpathStep>::const_iterator step,
               collector& out) const;
  bool Logs(int level) const;
  void LogMatched(const xml_tree& element) const;
  void LogFailed() const;

  list<XpathStep> steps;
  int log_threshold = 9;
  int absolute = 0;
  int valid = 0;
  int nearest = 0;
};

// One operand of a predicate: a literal, an attribute value, an element
// text, position(), last() (optionally minus an operand), min(), max() or
// another (unknown) function. An operand may carry its own path, relative
// to the element being tested or, when absolute, to the search root.
class XpathOperand {
 public:
  enum kind_t : int { kAttribute = 0, kText = 1, kFunction = 2, kLiteral = 3, kPosition = 4, kNone = 5 };

  XpathOperand();
  // Parses one operand off the front of the text.
  explicit XpathOperand(str& text);
  XpathOperand(const XpathOperand& other);
  XpathOperand& operator=(const XpathOperand& other);
  ~XpathOperand();

  int Kind() const { return kind; }
  const str& Text() const { return text; }

  // The value for the element being tested (count: children of its parent,
  // position: its 1-based place among them); `found` tells whether there
  // was one.
  str GetValue(const xml_tree& root, const xml_tree& element, int count, int position,
               int& found) const;
  // Every value (the arguments of min() and max()).
  list<str> GetValues(const xml_tree& root, const xml_tree& element, int count,
                      int position) const;
  str ToString() const;

 private:
  // The phases of parsing: a quoted or decimal literal, then a path with
  // an attribute, text or function at its end.
  bool parse_literal(str& source);
  void parse_attribute_call(str& source, char next);
  void parse_selector_call(const str& name, str& source);
  void parse_call(const str& name, str& source);

  str text;
  int kind = kNone;
  Xpath path;
  list<XpathOperand> arguments;
};

// A predicate: an existence test ([@a], [b], [text()]), a positional test
// ([2], [last()]) or a comparison of two operands with = != < <= > >= (or
// eq ne lt le gt ge). Numbers compare as integers, anything else as bytes.
// A predicate that could not be parsed never holds.
class XpathCondition {
 public:
  XpathCondition();
  // Parses one predicate, from its "[" up to and including its "]".
  explicit XpathCondition(str& text);

  int Evaluate(const xml_tree& root, const xml_tree& element, int count, int position) const;
  // The predicate without its brackets.
  str ToString() const;

 private:
  XpathOperand left;
  int existence = 0;
  int op = 6;
  XpathOperand right;
};

struct XpathStep {
  enum kind_t : int { kSelf = 0, kElement = 1, kEnd = 2, kUnrecognised = 3 };
  str name_test;  // a full tag name, or "*"
  list<XpathCondition> predicates;
  int kind = kUnrecognised;
};
