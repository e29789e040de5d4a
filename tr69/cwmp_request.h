#pragma once
// Reading the ACS's requests: the method element of a received Body and
// the elements of its content.

#include <vector>

#include "core/str.h"
#include "xml/xml_tree.h"

// The elements among a tree's children (text, comments and processing
// instructions left out), in order.
std::vector<const xml_tree*> cwmp_elements(const xml_tree& parent);

// A received request: the Body element parsed, its method element (the
// first element inside the Body) and the method's first element (the list
// of list-form requests).
struct cwmp_request {
  explicit cwmp_request(const str& body_element);
  cwmp_request(const cwmp_request&) = delete;
  cwmp_request& operator=(const cwmp_request&) = delete;
  xml_tree body;
  const xml_tree* method = nullptr;
  const xml_tree* list = nullptr;
  // The method's (list's) elements; empty without one.
  std::vector<const xml_tree*> members() const;
  std::vector<const xml_tree*> items() const;
};

// An element's inner XML with surrounding blanks removed (names, paths,
// keys), and decoded (values).
str cwmp_inner(const xml_tree& element);
str cwmp_value(const xml_tree& element);
