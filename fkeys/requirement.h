#pragma once
// Requirement conditions: the comparison expressions with which assign
// actions choose the variable stores they read and write, for example
// "${type}==blf" or "$(line${index}) != ${state}".
//
// Two stores take part: the local store (the key running the action; it
// also carries the loop variable `index`) and the context store (the
// candidate being tested). $(name) reads the local store, ${name} the
// context store; the names "state" and "type" (no case) read the store's
// state and type texts. $+(a,b,...) and $-(a,b,...) are the integer sum of
// the parts and the first part minus the others. A name may be composed of
// text and references: $(line${index}).
//
// Parsing never fails: a missing closing bracket drops the rest of the
// text, a part that consumes nothing ends its level; both are logged at
// level 3 and what was parsed so far stays usable. Each level holds at most
// 42 parts, and nesting is bounded, so no text can exhaust the stack.

#include "core/list.h"
#include "core/str.h"

class VariableStore;

enum class ConditionKind : int {
  Literal = 0,          // plain text: its text followed by its parts
  LocalVariable = 1,    // $(name)
  ContextVariable = 2,  // ${name}
  LocalType = 3,        // $(type)
  ContextType = 4,      // ${type}
  LocalState = 5,       // $(state)
  ContextState = 6,     // ${state}
  Sum = 7,              // $+(a,b,...)
  Difference = 8,       // $-(a,b,...)
};

class RequirementCondition {
 public:
  // Clears the node and parses from the front of `text`, removing what was
  // consumed. `nested` is false for a top-level side.
  void Setup(str& text, bool nested) { Setup(text, nested, 0); }
  // The node's value; both stores must be valid for the kinds that read
  // them.
  str Evaluate(const VariableStore* local, const VariableStore* context) const;
  // The node in source form.
  str ToText() const;
  // local true: the $( ) kinds, false: the ${ } kinds. True when the node
  // or a part refers to the name ("state" and "type" select those texts).
  bool RefersTo(const str& name, bool local) const;
  // True when every reference in the tree is to the name (a literal
  // without references counts).
  bool RefersOnlyTo(const str& name, bool local) const;

  ConditionKind GetKind() const { return kind; }

 private:
  void Setup(str& text, bool nested, int depth);
  // Parses one more part; false (logged, the empty part dropped) when it
  // consumed nothing.
  bool AddPart(str& text, int depth);
  // Parses parts until the input ends, a closer ends this node, or a part
  // consumes nothing.
  void SetupParts(str& text, int depth);
  bool IsArithmetic() const { return kind == ConditionKind::Sum || kind == ConditionKind::Difference; }
  bool HasWantedName(const str& name, bool local) const;

  str text;
  ConditionKind kind = ConditionKind::Literal;
  list<RequirementCondition> parts;
};

class Requirement {
 public:
  // Splits the text at its comparison operator (none: a truth test of the
  // left side), trims blanks and quotes from both sides and parses them.
  void Parse(const str& text);
  // Removes every candidate for which the comparison does not hold, each
  // evaluated with (local, candidate); the others keep their order.
  void FilterContexts(const VariableStore* local, list<VariableStore*>& candidates) const;
  // Left side, operator ("==" ... ">=", nothing for a truth test), right
  // side, without blanks.
  str ToText() const;
  bool RefersTo(const str& name, bool local) const {
    return left.RefersTo(name, local) || right.RefersTo(name, local);
  }
  // Both sides refer only to the name, and one of them does refer to it.
  bool DependsOnlyOn(const str& name, bool local) const {
    return left.RefersOnlyTo(name, local) && RefersTo(name, local) && right.RefersOnlyTo(name, local);
  }

 private:
  RequirementCondition left;
  RequirementCondition right;
  int op = 6;
};
