#include "core/pending.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/phone_state_conditions.h"
#include "fkeys/replacement_plan.h"
#include "xml/xml_tree.h"

namespace {

// Field `n` of a plain definition: blanks, CR and LF separate; a quoted
// field stays whole and loses its quotes.
str definition_field(const str& text, int n) {
  str f = text.field(n, ' ', false, true, true);
  if (f.length() >= 2 && f[0] == '"' && f[f.length() - 1] == '"') f = f.substr(1, f.length() - 2);
  return f;
}

// Key types whose target is watched by a dialog subscription.
bool monitors_dialogs(const str& type) { return type == "blf" || type == "dest" || type == "orbit" || type == "line"; }

}  // namespace

str FkeyDefinition::MonitoredTarget(const str& value) {
  int open = value.find('<');
  if (open >= 0) {
    int close = value.find('>', open);
    if (close > open) return value.substr(open + 1, close - open - 1).trim();
  }
  return value.field(0, '|').field(0, ';').trim();
}

bool FkeyDefinition::Load(const str& text, int identity, int current_identity, bool) {
  if (loaded_ && text.equals(text_, true) && identity == loaded_identity_ && current_identity == loaded_current_)
    return false;
  loaded_ = true;
  text_ = text;
  loaded_identity_ = identity;
  loaded_current_ = current_identity;
  store_.Clear();
  subscription_ = SubscriptionKey();
  value_.clear();
  store_.SetTypeAndIdentity(str(), identity >= 1 && identity <= 12 ? identity : 0);
  str trimmed = text.trim();
  xml_ = trimmed.starts_with("<");
  if (xml_) return true;
  store_.SetType(definition_field(trimmed, 0));
  value_ = definition_field(trimmed, 1);
  const str type = store_.GetType();
  str target = MonitoredTarget(value_);
  int number = identity >= 1 && identity <= 12 ? identity : current_identity;
  if (!target.empty() && monitors_dialogs(type) && !(type == "line" && value_.field(0, '|').trim().empty()))
    subscription_ = SubscriptionKey(number, str("dialog"), target, list<str>(), str());
  else if (!target.empty() && type == "presence")
    subscription_ = SubscriptionKey(number, str("presence"), target, list<str>(), str());
  return true;
}

// XML definitions are kept as text; their actions and conditions are run
// by the definitions engine.
bool FkeyDefinition::IsXmlDefinition() const { return xml_; }

str FkeyDefinition::GetType() const { return store_.GetType(); }

str FkeyDefinition::GetValue() const { return value_; }

str FkeyDefinition::GetSettingText() const {
  if (xml_) return text_.trim();
  str type = store_.GetType();
  if (value_.empty()) return type;
  bool quote = value_.find(' ') >= 0 || value_.find('\t') >= 0;
  return type + " " + (quote ? str("\"") + value_ + "\"" : value_);
}

bool FkeyDefinition::IsIdle() const { return !xml_ && store_.GetType().empty(); }

str FkeyDefinition::GetLabel() const {
  if (store_.HasVariable(str("label"))) return store_.GetVariable(str("label"));
  return store_.GetState();
}

int FkeyDefinition::GetIdentity() const { return store_.GetIdentity(); }

void FkeyDefinition::RunAction(int, CallControl*, const str&) { PENDING("FkeyDefinition::RunAction"); }
bool FkeyDefinition::ApplyNotify(const xml_tree&, const smap<str, str>&) {
  PENDING("FkeyDefinition::ApplyNotify");
  return false;
}
void PhoneStateConditions::Reload() { PENDING("PhoneStateConditions::Reload"); }
void ReplacementPlan::Parse(const xml_tree&) { PENDING("ReplacementPlan::Parse"); }
xml_tree ReplacementPlan::ToXml() const {
  PENDING("ReplacementPlan::ToXml");
  return xml_tree();
}
list<pair<str, str>> ReplacementPlan::KeyIds() const {
  PENDING("ReplacementPlan::KeyIds");
  return list<pair<str, str>>();
}
bool ReplacementPlan::HasKey(const str&) const {
  PENDING("ReplacementPlan::HasKey");
  return false;
}
str ReplacementPlan::InitializationXml(const str&, const str&, const str&) const {
  PENDING("ReplacementPlan::InitializationXml");
  return str();
}
