#pragma once
// What the minibrowser's files share: the element helpers of the object
// parsers.

#include <initializer_list>

#include "core/str.h"
#include "xml/xml_tree.h"

namespace minibrowser {

// The tag equals one of the names (case ignored).
bool tag_is_one_of(const str& name, std::initializer_list<const char*> tags);
// The attribute's value, else the text of the first child with the tag.
str xml_attribute_or_child_text(const xml_tree& element, const char* attribute, const char* child);
// ("name", "Name") and ("title", "Title").
str xml_item_name(const xml_tree& element);
str xml_item_title(const xml_tree& element);
// The text of the first child with the tag; empty without one.
inline str child_text(const xml_tree& element, const char* tag) {
  auto it = element.FindChild(tag);
  return it.valid() ? it->GetText() : str();
}

}  // namespace minibrowser
