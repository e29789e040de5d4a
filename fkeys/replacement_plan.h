#pragma once
// The key replacement plan.

class xml_tree;

class ReplacementPlan {
 public:
  void Parse(const xml_tree& tree);
  xml_tree ToXml() const;
};
