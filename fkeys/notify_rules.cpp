// Notify parsing rules and rule sets: reading them from a key definition,
// evaluating them against a notification, and writing them back.

#include "fkeys/notify_rules.h"

#include "core/log.h"
#include "fkeys/fkey_host.h"
#include "fkeys/variable_store.h"

// Turns a key definition's notify elements into rules, runs them on the notification held in a
// VariableStore, and writes them back as XML. Control runs from the rule set to its rules, from a
// rule to its levels, and from a level to its sub-levels, which share the one body and header map
// in the store. Load has to come before Apply. Within Apply the applies rule gates everything,
// then the state rule sets the state against which the variable and array rules check their own
// state lists. Evaluation leaves the rules unchanged; results go to the store.
const str NotifyParsingRule::level_prefix("level");

namespace {

constexpr int kMaxLevels = 41;
constexpr int kValueLogLevel = LOG_DEBUG1;

// Indexed by NotifyParsingRule::Type, so the order must follow that enum: type_of_word turns a
// position into a type and BuildXml turns a type back into its word.
const char* const kTypeWords[] = {"applies", "state", "variable", "array"};

bool logs_values() { return log_get_level(LOG_MOD_TOOLS) >= kValueLogLevel; }

void log_translation(const str& text) {
  if (logs_values())
    log_printf(kValueLogLevel, LOG_MOD_TOOLS, "NotifyParsingRule returns match-translation which is '%s'\n",
               text.c_str());
}

void log_header_content(const str& value) {
  if (logs_values())
    log_printf(kValueLogLevel, LOG_MOD_TOOLS, "NotifyParsingRule returns content of sip-header which is '%s'\n",
               value.c_str());
}

int type_of_word(const str& word) {
  for (int t = 0; t < NotifyParsingRule::None; ++t)
    if (word == kTypeWords[t]) return t;
  return NotifyParsingRule::None;
}

// The first non-empty list of the sub-levels, in order.
list<str> first_non_empty(const list<NotifyParsingRule::Level>& levels, const VariableStore& store) {
  // An empty list sends the search on to the next sub-level. Level::Evaluate differs: there the
  // first sub-level that matches decides, even if its text is empty.
  for (const NotifyParsingRule::Level& sub : levels) {
    list<str> values = sub.EvaluateAll(store);
    if (!values.empty()) return values;
  }
  return list<str>();
}

// Blank, tab, CR and LF trimmed from each comma-separated item; empty
// items dropped.
list<str> comma_list(const str& text) { return text.tokenize(StrConst::kComma, StrConst::kWhiteSpace, true); }

// False for an empty list, so a caller that takes "no states" to mean "any state" must test for
// that first, as NotifyParsingRule::Apply does.
bool in_states(const list<str>& states, const str& state) {
  for (const str& s : states)
    if (s == state) return true;
  return false;
}

}  // namespace

// --- levels -------------------------------------------------------------------

NotifyParsingRule::Level::Level(const xml_tree& rule, const str& name) {
  auto element = rule.FindChild(name);
  if (!element.valid()) return;
  // When an element carries several yield attributes, translates_to wins over fetch_content, and
  // fetch_content over fetch_attribute.
  if (element->HasAttribute(str("translates_to"))) {
    kind = TranslatesTo;
    text = element->GetAttribute(str("translates_to"));
  } else if (element->HasAttribute(str("fetch_content"))) {
    kind = FetchContent;
  } else if (element->HasAttribute(str("fetch_attribute"))) {
    kind = FetchAttribute;
    text = element->GetAttribute(str("fetch_attribute"));
  } else {
    // With none of the three attributes kind stays NoKind, so IsValid fails and the caller's
    // numbering loop ends here.
    return;
  }
  const str selector = element->GetText();
  static const str kHeader("Header:");
  if (selector.starts_with(kHeader, true)) {
    str rest = selector.substr(kHeader.length());
    // "Header:Event==talk" gives the name "Event" and the expected value "talk". Without "==" the
    // expected value is emptied, and HeaderValue then tests presence only.
    if (!rest.split_at(str("=="), header_name, header_value)) header_value.clear();
  } else {
    // A selector holding "$(" is marked for expansion at each evaluation. Its raw text is still
    // parsed here, because IsValid looks at this parsed form and Selector expands the text read
    // back from it.
    expand = selector.contains(StrConst::kDollar + StrConst::kLParen, true) ? 1 : 0;
    str expression = selector;
    xpath.SetExpression(expression);
  }
  // Sub-levels are looked up by name among the same rule's children: level2 reads level2-1, which
  // in turn reads level2-1-1. The recursion ends at a name that is absent, and a gap in the
  // numbers hides those after it.
  for (int j = 1; j <= kMaxLevels; ++j) {
    Level sub(rule, name + StrConst::kMinus + str(j, 0));
    if (!sub.IsValid()) break;
    sub_levels.push_back(sub);
  }
}

bool NotifyParsingRule::Level::IsValid() const {
  return kind < NoKind && (xpath.IsValid() || IsHeaderSelector() || kind == TranslatesTo);
}

bool NotifyParsingRule::Level::HeaderValue(const VariableStore& store, str& value) const {
  const smap<str, str>* headers = store.GetNotifyHeaders();
  const str* found = headers != nullptr ? headers->find(header_name) : nullptr;
  if (found == nullptr) return false;
  // The expected value is expanded on each call, so references in it follow the store's present
  // contents. On failure the caller's value is left untouched.
  if (!header_value.empty() && *found != store.Expand(header_value)) return false;
  value = *found;
  return true;
}

Xpath NotifyParsingRule::Level::Selector(const VariableStore& store) const {
  // The stored expression is not overwritten by the expanded one, so the next notification expands
  // the references afresh.
  if (expand == 0) return xpath;
  str expression = store.Expand(xpath.ToString());
  Xpath expanded;
  expanded.SetExpression(expression);
  return expanded;
}

const xml_tree* NotifyParsingRule::Level::FindNode(const VariableStore& store) const {
  const xml_tree* body = store.GetNotifyBody();
  if (body == nullptr) return nullptr;
  // Bound by reference because the node's address is returned; a local copy would be gone by then.
  const xml_tree& node = expand == 0 ? xpath.Apply(*body, *body) : Selector(store).Apply(*body, *body);
  return node.IsValid() ? &node : nullptr;
}

bool NotifyParsingRule::Level::Matches(const VariableStore& store) const {
  if (IsHeaderSelector()) {
    str value;
    return HeaderValue(store, value);
  }
  // A translation without a usable XPath matches unconditionally, which lets a default level
  // supply a fixed text.
  if (!xpath.IsValid()) return kind == TranslatesTo;
  return FindNode(store) != nullptr;
}

str NotifyParsingRule::Level::Yield(const xml_tree* node, const str& header_value_found) const {
  if (kind == TranslatesTo) {
    log_translation(text);
    return text;
  }
  if (node == nullptr) {
    // No node means that a header was the selector. A header has no attributes, so fetch_attribute
    // yields an empty text here.
    if (kind != FetchContent) return str();
    log_header_content(header_value_found);
    return header_value_found;
  }
  if (kind == FetchContent) {
    str content = node->GetText();
    if (logs_values())
      log_printf(kValueLogLevel, LOG_MOD_TOOLS, "NotifyParsingRule returns content of tag which is '%s'\n",
                 content.c_str());
    return content;
  }
  str value = node->GetAttribute(text);
  if (logs_values())
    log_printf(kValueLogLevel, LOG_MOD_TOOLS, "NotifyParsingRule returns content of attribute '%s' which is '%s'\n",
               text.c_str(), value.c_str());
  return value;
}

str NotifyParsingRule::Level::Evaluate(const VariableStore& store) const {
  const xml_tree* node = nullptr;
  str found;
  if (IsHeaderSelector()) {
    if (!HeaderValue(store, found)) return str();
  } else if (!xpath.IsValid()) {
    // A translation without a selector returns its text at once; its sub-levels are not consulted.
    return kind == TranslatesTo ? Yield(nullptr, found) : str();
  } else if ((node = FindNode(store)) == nullptr) {
    return str();
  }
  // The level's own selector must have matched before its sub-levels are tried. The first matching
  // one gives the result, and the level's own yield serves only when none matches.
  for (const Level& sub : sub_levels)
    if (sub.Matches(store)) return sub.Evaluate(store);
  return Yield(node, found);
}

list<str> NotifyParsingRule::Level::EvaluateAll(const VariableStore& store) const {
  list<str> values;
  if (IsHeaderSelector()) {
    str found;
    if (!HeaderValue(store, found)) return values;
    values = first_non_empty(sub_levels, store);
    // A fetch_attribute level adds nothing for a header, so the list stays empty instead of
    // holding one empty text.
    if (values.empty() && kind != FetchAttribute) values.push_back(Yield(nullptr, found));
    return values;
  }
  if (!xpath.IsValid()) {
    if (kind == TranslatesTo) values.push_back(Yield(nullptr, str()));
    return values;
  }
  const xml_tree* body = store.GetNotifyBody();
  if (body == nullptr) return values;
  const list<const xml_tree*> nodes = Selector(store).FetchAll(*body);
  if (nodes.empty()) return values;
  // Sub-levels search the whole body, not the nodes just found, so they run once and their list
  // replaces the level's own.
  values = first_non_empty(sub_levels, store);
  if (!values.empty()) return values;
  // One entry per node in the order found, empty texts included: three elements, one lacking the
  // attribute, still give three entries.
  for (const xml_tree* node : nodes) values.push_back(Yield(node, str()));
  return values;
}

xml_tree NotifyParsingRule::Level::BuildXml(const str& name) const {
  if (!IsValid()) return xml_tree();
  str selector = xpath.ToString();
  if (selector.empty() && IsHeaderSelector()) {
    selector = str("Header:") + header_name;
    if (!header_value.empty()) selector += str("==") + header_value;
  }
  xml_tree element(name, selector);
  if (kind == FetchAttribute) element.SetAttribute(str("fetch_attribute"), text);
  else if (kind == FetchContent) element.SetAttribute(str("fetch_content"), StrConst::kTrue);
  else element.SetAttribute(str("translates_to"), text);
  // A nameless fragment lets one return value carry the level element and its sub-levels side by
  // side, the layout the constructor reads.
  xml_tree fragment{str(), str()};
  fragment.AddChild(element);
  int position = 1;
  for (const Level& sub : sub_levels) fragment.AddChild(sub.BuildXml(name + StrConst::kMinus + str(position++, 0)));
  return fragment;
}

// --- one rule --------------------------------------------------------------------

NotifyParsingRule::NotifyParsingRule(const xml_tree& element) {
  if (!element.IsValid()) return;
  int i = 1;
  for (; i <= kMaxLevels; ++i) {
    Level level(element, level_prefix + str(i, 0));
    if (!level.IsValid()) break;
    levels.push_back(level);
  }
  // The default level comes last, so it is reached only when no numbered level matches. If all 41
  // numbered levels are valid, i ends at 42 and the default is not read.
  if (i <= kMaxLevels) {
    Level fallback(element, str("default"));
    if (fallback.IsValid()) levels.push_back(fallback);
  }
  type = type_of_word(element.GetAttribute(str("type")));
  // Only variable and array rules have states and an id; for the other types those attributes are
  // ignored.
  if (type != Variable && type != Array) return;
  states = comma_list(element.GetAttribute(str("states")));
  const str one = element.GetAttribute(str("state"));
  // A single "state" joins the "states" list, so BuildXml writes both back as one "states"
  // attribute.
  if (!one.empty()) states.push_back(one);
  id = element.GetAttribute(str("id"));
}

str NotifyParsingRule::EvaluateValue(const VariableStore& store) const {
  // The first matching level is final: if it yields an empty text, later levels are not tried.
  for (const Level& level : levels)
    if (level.Matches(store)) return level.Evaluate(store);
  return str();
}

list<str> NotifyParsingRule::EvaluateArray(const VariableStore& store) const {
  list<str> values;
  for (const Level& level : levels) values = level.EvaluateAll(store);
  return values;
}

int NotifyParsingRule::Apply(VariableStore& store) const {
  if (type != Variable && type != Array) return 0;
  // No states listed means that the rule runs in any state.
  if (!states.empty() && !in_states(states, store.GetState())) return 0;
  if (type == Variable) store.SetVariable(id, EvaluateValue(store));
  else store.SetArray(id, EvaluateArray(store));
  return 1;
}

xml_tree NotifyParsingRule::BuildXml() const {
  if (!IsSet()) return xml_tree();
  xml_tree element(str("NotifyParsingRules"), str());
  // IsSet has ruled out None, so the type is a valid index into the word table.
  element.SetAttribute(str("type"), str(kTypeWords[type]));
  if (!id.empty()) element.SetAttribute(str("id"), id);
  if (!states.empty()) element.SetAttribute(str("states"), str::join(states, StrConst::kComma));
  int position = 1;
  // Levels are renumbered by position: level1, level2 and default come back as level1, level2 and
  // level3, with the last still tried last.
  for (const Level& level : levels) element.AddChild(level.BuildXml(level_prefix + str(position++, 0)));
  return element;
}

// --- the set of a key --------------------------------------------------------------

void NotifyParsingRules::Clear() {
  applies = NotifyParsingRule();
  state = NotifyParsingRule();
  rules.clear();
}

void NotifyParsingRules::Load(const list<xml_tree>& elements, fkey_definition_host& host) {
  // Emptying first means that a definition without notify elements leaves no old rules behind.
  Clear();
  for (const xml_tree& element : elements) {
    if (element.GetName(false) != "NotifyParsingRules") continue;
    NotifyParsingRule rule(element);
    switch (rule.GetType()) {
      case NotifyParsingRule::Applies:
        applies = rule;
        break;
      case NotifyParsingRule::State:
        state = rule;
        break;
      case NotifyParsingRule::Variable:
      case NotifyParsingRule::Array:
        rules.push_back(rule);
        break;
      default:
        break;
    }
  }
  host.forget_notify_bodies();
}

int NotifyParsingRules::Apply(VariableStore& store) const {
  if (!applies.IsSet()) return 0;
  if (applies.EvaluateValue(store).empty()) return 0;
  // This must precede the loop, since each rule compares its states with the state set here. A
  // state rule without a matching level passes an empty state on.
  if (state.IsSet()) store.SetState(state.EvaluateValue(store));
  for (const NotifyParsingRule& rule : rules) rule.Apply(store);
  return 1;
}

xml_tree NotifyParsingRules::BuildXml() const {
  xml_tree fragment{str(), str()};
  fragment.AddChild(applies.BuildXml());
  fragment.AddChild(state.BuildXml());
  for (const NotifyParsingRule& rule : rules) fragment.AddChild(rule.BuildXml());
  return fragment;
}
