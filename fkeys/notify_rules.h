#pragma once
// Notify parsing rules: how a function key turns a NOTIFY's body (an XML
// tree) and the header fields of its body part into the key's state,
// variables and arrays.
//
// One NotifyParsingRule is one "NotifyParsingRules" element of a key
// definition. Its type says what it yields: "applies" (whether the
// notification concerns the key), "state", "variable" or "array". A rule is
// an ordered list of levels (level1 ... level41, then "default"); each level
// selects with an XPath expression on the body or with a header test
// ("Header:Name" or "Header:Name==value") and yields a translation text
// (translates_to), the found element's text or the header's value
// (fetch_content) or an attribute of the found element (fetch_attribute).
// A level's sub-levels (level2-1, level2-2 ..., siblings of the level
// element) refine it. For a value the first matching level decides, and
// within it the first matching sub-level.
//
// NotifyParsingRules is a key's whole set: one applies rule, one state
// rule and any number of variable and array rules.
//
// Every evaluation reads the notification that the caller placed into the
// store (VariableStore::SetNotification). Values are logged at level 8 in
// the tools module.

#include "core/list.h"
#include "core/str.h"
#include "xml/xml_tree.h"
#include "xml/xpath.h"

class VariableStore;
class fkey_definition_host;

class NotifyParsingRule {
 public:
  enum Type : int { Applies = 0, State = 1, Variable = 2, Array = 3, None = 4 };
  enum LevelKind : int { FetchAttribute = 0, FetchContent = 1, TranslatesTo = 2, NoKind = 3 };

  // "level", the prefix of the numbered level elements.
  static const str level_prefix;

  class Level {
   public:
    Level() = default;
    // The level named `name` (and its sub-levels) read from the children of
    // the rule element; invalid when absent or unusable.
    Level(const xml_tree& rule, const str& name);

    // A yield kind and a selector (a valid XPath or a header name), or a
    // translation, which needs no selector.
    bool IsValid() const;
    // Whether the selector finds something in the notification; sub-levels
    // are not consulted.
    bool Matches(const VariableStore& store) const;
    // The level's text for the notification (empty when nothing found).
    str Evaluate(const VariableStore& store) const;
    // One text per element found (header and translation levels: one).
    list<str> EvaluateAll(const VariableStore& store) const;
    // The level element named `name`, followed by its sub-levels as
    // siblings; an invalid tree for an invalid level.
    xml_tree BuildXml(const str& name) const;

   private:
    bool IsHeaderSelector() const { return !header_name.empty(); }
    // The header's value when the header is present and, with an expected
    // value, equal to its expansion; false otherwise.
    bool HeaderValue(const VariableStore& store, str& value) const;
    // The XPath to apply: the parsed one, or a fresh one from the expanded
    // text of a selector holding references.
    Xpath Selector(const VariableStore& store) const;
    const xml_tree* FindNode(const VariableStore& store) const;
    // The yield for a found node (null for header and translation levels).
    str Yield(const xml_tree* node, const str& header_value) const;

    int kind = NoKind;
    str text;
    Xpath xpath;
    int expand = 0;
    str header_name;
    str header_value;
    list<Level> sub_levels;
  };

  NotifyParsingRule() = default;
  // The rule of a "NotifyParsingRules" element; an invalid element gives an
  // empty rule of type None.
  explicit NotifyParsingRule(const xml_tree& element);

  int GetType() const { return type; }
  // At least one level and a usable type.
  bool IsSet() const { return !levels.empty() && type < None; }
  // The first matching level's value; empty when none matches.
  str EvaluateValue(const VariableStore& store) const;
  // Every level is evaluated; the last level's list is the result.
  list<str> EvaluateArray(const VariableStore& store) const;
  // Runs a variable or array rule when the key is in one of its states;
  // 1 when it wrote (an empty result removes the variable or array), else 0.
  int Apply(VariableStore& store) const;
  // The "NotifyParsingRules" element with the levels numbered from 1; an
  // invalid tree for a rule that is not set.
  xml_tree BuildXml() const;

 private:
  list<Level> levels;
  list<str> states;
  int type = None;
  str id;
};

class NotifyParsingRules {
 public:
  NotifyParsingRules() = default;

  // Rebuilds the set from sibling elements: the ones named
  // "NotifyParsingRules" (no prefix, no case) are read; the last applies
  // and state rules win; rules of no usable type are dropped. Afterwards
  // the SIP stack forgets the bodies it kept to detect unchanged
  // notifications, so the next one reaches the new rules.
  void Load(const list<xml_tree>& elements, fkey_definition_host& host);
  // Empties the set.
  void Clear();
  // 1 when the notification in the store applies to the key (the applies
  // rule yields a non-empty value): the state rule then sets the state and
  // the variable and array rules run in order. 0, with nothing changed,
  // otherwise.
  int Apply(VariableStore& store) const;
  // A nameless fragment: the applies rule, the state rule, then the others.
  xml_tree BuildXml() const;

 private:
  NotifyParsingRule applies;
  NotifyParsingRule state;
  list<NotifyParsingRule> rules;
};
