#include "core/pending.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/phone_state_conditions.h"
#include "fkeys/replacement_plan.h"
#include "xml/xml_tree.h"

bool FkeyDefinition::Load(const str&, int, int, bool) {
  PENDING("FkeyDefinition::Load");
  return false;
}
bool FkeyDefinition::IsXmlDefinition() const {
  PENDING("FkeyDefinition::IsXmlDefinition");
  return false;
}
str FkeyDefinition::GetValue() const {
  PENDING("FkeyDefinition::GetValue");
  return str();
}
str FkeyDefinition::GetLabel() const {
  PENDING("FkeyDefinition::GetLabel");
  return str();
}
int FkeyDefinition::GetIdentity() const {
  PENDING("FkeyDefinition::GetIdentity");
  return 0;
}
void FkeyDefinition::RunAction(int, CallControl*, const str&) { PENDING("FkeyDefinition::RunAction"); }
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
