#include "core/pending.h"
#include "fkeys/replacement_plan.h"
#include "xml/xml_tree.h"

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
