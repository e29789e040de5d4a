#pragma once
// The key replacement plan.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class xml_tree;

class ReplacementPlan {
 public:
  void Parse(const xml_tree& tree);
  xml_tree ToXml() const;
  // The key ids of the plan with the web-text keys of their labels.
  list<pair<str, str>> KeyIds() const;
  // The plan has an entry for the key type.
  bool HasKey(const str& type) const;
  // The stored value of a key of such a type.
  str InitializationXml(const str& type, const str& argument, const str& label) const;
};
