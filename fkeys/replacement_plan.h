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
};
