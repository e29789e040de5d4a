// The requirement expressions of assign actions: parser, evaluation, text
// form and the reference tests.

#include "fkeys/requirement.h"

#include "core/expr.h"
#include "core/log.h"
#include "fkeys/variable_store.h"

namespace {

constexpr int kMaxParts = 42;
// Deeper nesting than any definition needs; beyond it the rest of the text
// is dropped as for a missing bracket.
constexpr int kMaxDepth = 32;

const str kSideTrim(" \t\r\n'\"");

const str kOpeners[] = {str("$("), str("${"), str("$+("), str("$-(")};
const str kClosers[] = {str(")"), str("}"), str(",")};

// The smallest position at which one of the tokens occurs (exact); -1
// when none does.
template <int N>
int find_first_token(const str& text, const str (&tokens)[N]) {
  int first = -1;
  for (const str& token : tokens) {
    const int at = text.find(token, true);
    if (at >= 0 && (first < 0 || at < first)) first = at;
  }
  return first;
}

void log_no_progress() { log_printf(LOG_ERROR, LOG_MOD_TOOLS, "RequirementCondition: parsing-error during setup.\n"); }

// The kind a name selects in the local or the context store.
ConditionKind wanted_kind(const str& name, bool local) {
  if (name == "state") return local ? ConditionKind::LocalState : ConditionKind::ContextState;
  if (name == "type") return local ? ConditionKind::LocalType : ConditionKind::ContextType;
  return local ? ConditionKind::LocalVariable : ConditionKind::ContextVariable;
}

bool is_ordinary_name(const str& name) { return !(name == "state") && !(name == "type"); }

}  // namespace

// --- parsing ---------------------------------------------------------------------

void RequirementCondition::Setup(str& input, bool nested, int depth) {
  text.clear();
  kind = ConditionKind::Literal;
  parts.clear();
  if (!nested) {
    while (!input.empty() && parts.count() < kMaxParts && AddPart(input, depth)) {
    }
    return;
  }
  int closer = -1;  // b: where this node's text ends
  int opener = -1;  // c: where a nested reference starts
  if (input.starts_with(str("$("), true) || input.starts_with(str("${"), true)) {
    const bool local = input[1] == '(';
    kind = local ? ConditionKind::LocalVariable : ConditionKind::ContextVariable;
    input = input.substr(2).trim(StrConst::kWhiteSpace);
    closer = input.find(str(local ? ")" : "}"), true);
    opener = find_first_token(input, kOpeners);
  } else if (input.starts_with(str("$+("), true) || input.starts_with(str("$-("), true)) {
    kind = input[1] == '+' ? ConditionKind::Sum : ConditionKind::Difference;
    input = input.substr(3).trim(StrConst::kWhiteSpace);
    closer = input.find(str(")"), true);
    opener = 0;
  } else if (input.starts_with(str(")"), true) || input.starts_with(str("}"), true) ||
             input.starts_with(str(","), true)) {
    return;
  } else {
    closer = find_first_token(input, kClosers);
    if (closer < 0) closer = input.length();
    opener = find_first_token(input, kOpeners);
  }
  if (closer < 0 || depth > kMaxDepth) {
    log_printf(LOG_ERROR, LOG_MOD_TOOLS,
               "RequirementCondition: parsing-error during setup: missing closing bracket near '%s'\n",
               input.c_str());
    kind = ConditionKind::Literal;
    input.clear();
    return;
  }
  if (opener < 0 || closer < opener) {
    text = input.left(closer);
    if (kind == ConditionKind::LocalVariable || kind == ConditionKind::ContextVariable) {
      const bool local = kind == ConditionKind::LocalVariable;
      if (text == "state") kind = local ? ConditionKind::LocalState : ConditionKind::ContextState;
      else if (text == "type") kind = local ? ConditionKind::LocalType : ConditionKind::ContextType;
    }
    input = input.substr(closer + (kind != ConditionKind::Literal ? 1 : 0));
    return;
  }
  text = input.left(opener);
  input = input.substr(opener);
  SetupParts(input, depth);
}

bool RequirementCondition::AddPart(str& input, int depth) {
  const int before = input.length();
  parts.emplace_back()->Setup(input, true, depth + 1);
  input = input.trim(StrConst::kWhiteSpace);
  if (input.length() != before) return true;
  log_no_progress();
  parts.pop_back();
  return false;
}

void RequirementCondition::SetupParts(str& input, int depth) {
  while (!input.empty() && parts.count() < kMaxParts) {
    if (!AddPart(input, depth)) return;
    if (input.starts_with(str(")"), true) || input.starts_with(str("}"), true)) {
      input = input.substr(1);
      return;
    }
    if (input.starts_with(str(","), true) && IsArithmetic()) input = input.substr(1);
  }
}

// --- evaluation and text form -------------------------------------------------------

str RequirementCondition::Evaluate(const VariableStore* local, const VariableStore* context) const {
  if (IsArithmetic()) {
    long total = 0;
    bool first = true;
    for (const RequirementCondition& part : parts) {
      const long value = part.Evaluate(local, context).to_int(0);
      if (first) total = value;
      else total = kind == ConditionKind::Sum ? total + value : total - value;
      first = false;
    }
    return str(total, 0);
  }
  str t = text;
  for (const RequirementCondition& part : parts) t += part.Evaluate(local, context);
  switch (kind) {
    case ConditionKind::LocalVariable: return local->GetVariable(t);
    case ConditionKind::ContextVariable: return context->GetVariable(t);
    case ConditionKind::LocalType: return local->GetType();
    case ConditionKind::ContextType: return context->GetType();
    case ConditionKind::LocalState: return local->GetState();
    case ConditionKind::ContextState: return context->GetState();
    default: return t;
  }
}

str RequirementCondition::ToText() const {
  str out = text;
  for (const RequirementCondition& part : parts) {
    if (IsArithmetic() && !out.empty()) out += StrConst::kComma;
    out += part.ToText();
  }
  switch (kind) {
    case ConditionKind::LocalVariable:
    case ConditionKind::LocalType:
    case ConditionKind::LocalState: return str("$(") + out + ")";
    case ConditionKind::ContextVariable:
    case ConditionKind::ContextType:
    case ConditionKind::ContextState: return str("${") + out + "}";
    case ConditionKind::Sum: return str("$+(") + out + ")";
    case ConditionKind::Difference: return str("$-(") + out + ")";
    default: return out;
  }
}

bool RequirementCondition::HasWantedName(const str& name, bool local) const {
  return kind == wanted_kind(name, local) && (!is_ordinary_name(name) || text == name);
}

bool RequirementCondition::RefersTo(const str& name, bool local) const {
  if (HasWantedName(name, local)) return true;
  for (const RequirementCondition& part : parts)
    if (part.RefersTo(name, local)) return true;
  return false;
}

bool RequirementCondition::RefersOnlyTo(const str& name, bool local) const {
  for (const RequirementCondition& part : parts)
    if (!part.RefersOnlyTo(name, local)) return false;
  return kind == ConditionKind::Literal || HasWantedName(name, local);
}

// --- requirements --------------------------------------------------------------------

void Requirement::Parse(const str& expression) {
  str lhs, rhs;
  parse_comparison(expression, lhs, op, rhs);
  lhs = lhs.trim(kSideTrim);
  rhs = rhs.trim(kSideTrim);
  left.Setup(lhs, false);
  right.Setup(rhs, false);
}

void Requirement::FilterContexts(const VariableStore* local, list<VariableStore*>& candidates) const {
  for (auto it = candidates.begin(); it.valid();) {
    if (compare_values(left.Evaluate(local, *it), op, right.Evaluate(local, *it))) ++it;
    else it = candidates.erase(it);
  }
}

str Requirement::ToText() const { return left.ToText() + compare_operator_text(op) + right.ToText(); }
