// The replacement plan: reading and writing it, and filling its templates.

#include "fkeys/replacement_plan.h"

#include "fkeys/fkey_definition.h"

namespace {

const str kInitialization("initialization");
const str kVariable("variable");
const str kUiArgument("ui_argument");
const str kUiLabel("ui_label");
const str kSettingValue("setting_value");
const str kSettingIndex("setting_index");

// An element child, not text, a comment or a declaration.
bool has_child_element(const xml_tree& tree) {
  for (const xml_tree& child : tree.GetChildList()) {
    const str& name = child.GetTagName();
    if (!name.empty() && name[0] != '!' && name[0] != '?') return true;
  }
  return false;
}

// The template's initialization element, appended empty at the end when
// missing (with `create`); its own text is dropped.
xml_tree::child_iterator initialization_of(xml_tree& definition, bool create) {
  xml_tree::child_iterator init = definition.FindChildMutable(kInitialization);
  if (!init.valid() && create) init = definition.AddChild(xml_tree(kInitialization, str()));
  if (init.valid()) init->SetText(str());
  return init;
}

// A "variable" element; the value is escaped, so it stays one attribute
// value whatever it holds.
xml_tree variable_element(const str& name, const str& value) {
  return xml_tree(str("<variable name='") + name + "' value='" + xml_escape(value) + "'/>", true);
}

// Removes the variables named first or second from the children of
// `init` that follow its first "variable" child; their values go to the
// outputs (a later one overwrites). With stop_when_both the scan ends once
// both names were seen.
void take_variables(xml_tree& init, const str& first, const str& second, str* first_value, str* second_value,
                    bool stop_when_both) {
  bool seen_first = false;
  bool seen_second = false;
  xml_tree::child_iterator it = init.FindChildMutable(kVariable);
  while (it.valid() && !(stop_when_both && seen_first && seen_second)) {
    const str name = it->GetAttribute(str("name"));
    const bool is_first = name == first;
    if (!(it->GetName(false) == kVariable) || !(is_first || name == second)) {
      ++it;
      continue;
    }
    str* out = is_first ? first_value : second_value;
    if (out != nullptr) *out = it->GetAttribute(str("value"));
    (is_first ? seen_first : seen_second) = true;
    init.RemoveChild(it);
    it = init.FindChildMutable(kVariable);
  }
}

// A template made from an element's children, which move into it.
xml_tree take_template(xml_tree& element) {
  xml_tree definition{str(), str()};
  definition.InsertChildren(element, xml_tree::child_iterator());
  return definition;
}

}  // namespace

void ReplacementPlan::Parse(xml_tree& element) {
  for (xml_tree& child : element.GetChildList()) {
    const bool is_key = child.GetTagName() == "key";
    if (!is_key && !(child.GetTagName() == "setting_replacement")) continue;
    const str id = child.GetAttribute(str("id"));
    if (is_key) keys_.erase(id);
    else setting_replacements_.erase(id);
    if (id.empty() || !has_child_element(child)) continue;
    if (!is_key) {
      setting_replacements_.insert(id, take_template(child));
      continue;
    }
    KeyPlanStruct& entry = keys_[id];
    entry.wui_translation_key = child.GetAttribute(str("wui_translation_key"));
    entry.definition = take_template(child);
    xml_tree::child_iterator init = initialization_of(entry.definition, true);
    take_variables(*init, kUiArgument, kUiLabel, nullptr, nullptr, false);
  }
}

xml_tree ReplacementPlan::ToXml() const {
  xml_tree root(str("ReplacementPlan"), str());
  for (auto it = keys_.begin(); it.valid(); ++it) {
    xml_tree key(str("<key/>"), true);
    key.SetAttribute(str("id"), it->key);
    key.SetAttribute(str("wui_translation_key"), it->value.wui_translation_key);
    key.AddChild(it->value.definition);
    root.AddChild(key);
  }
  for (auto it = setting_replacements_.begin(); it.valid(); ++it) {
    xml_tree replacement(str("<setting_replacement/>"), true);
    replacement.SetAttribute(str("id"), it->key);
    replacement.AddChild(it->value);
    root.AddChild(replacement);
  }
  return root;
}

list<pair<str, str>> ReplacementPlan::KeyIds() const {
  list<pair<str, str>> ids;
  for (auto it = keys_.begin(); it.valid(); ++it) ids.push_back(pair<str, str>(it->key, it->value.wui_translation_key));
  return ids;
}

str ReplacementPlan::InitializationXml(const str& id, const str& argument, const str& label) const {
  const KeyPlanStruct* entry = keys_.find(id);
  if (entry == nullptr) return str();
  xml_tree definition = entry->definition;
  xml_tree::child_iterator init = initialization_of(definition, false);
  if (!init.valid()) return str();
  init->AddChild(variable_element(kUiLabel, label), true);
  init->AddChild(variable_element(kUiArgument, argument), true);
  return definition.ToString(false);
}

bool ReplacementPlan::GetKeyTexts(const FkeyDefinition& key, fkey_definition_host& host, str& id, str& argument,
                                  str& label) const {
  id.clear();
  argument.clear();
  label.clear();
  xml_tree built = key.BuildXml();
  xml_tree::child_iterator init = built.FindChildMutable(kInitialization);
  if (init.valid()) {
    take_variables(*init, kUiArgument, kUiLabel, &argument, &label, true);
    // A template without variables of its own writes no initialization
    // element: one that held only the two variables goes with them.
    if (init->ChildCount() == 0 && init->GetAttributeList().empty()) built.RemoveChild(init);
  }
  const str text = built.ToString(false);
  for (auto it = keys_.begin(); it.valid(); ++it) {
    // A temporary of its own: loading it changes no other key's actions.
    FkeyDefinition candidate(1);
    candidate.Load(it->value.definition.ToString(false), key.GetIdentity(), 0, true, host);
    if (!(candidate.BuildXml().ToString(false) == text)) continue;
    id = it->key;
    return true;
  }
  return false;
}

str ReplacementPlan::ApplyToKey(const str& name, const str& value, int index) {
  const str trimmed = value.trim(StrConst::kWhiteSpace);
  if (trimmed.empty() || trimmed.starts_with(StrConst::kLt, true)) return value;
  xml_tree* definition = setting_replacements_.find(name);
  if (definition == nullptr) return value;
  xml_tree::child_iterator init = initialization_of(*definition, true);
  take_variables(*init, kSettingIndex, kSettingValue, nullptr, nullptr, false);
  if (index >= 0) init->AddChild(variable_element(kSettingIndex, str(index, 0)), true);
  init->AddChild(variable_element(kSettingValue, value), true);
  return definition->ToString(false);
}
