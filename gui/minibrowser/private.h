#pragma once
// What the minibrowser's files share: the element helpers of the object
// parsers and the key names they test.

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

// A key of the action types Up or Down.
inline bool key_moves_selection(const str& key) {
  return key == "UP" || key == "DOWN" || key == "F_UP" || key == "F_DOWN";
}

// The audio device a dialling key takes: SPEAKER 0, HEADSET and
// HEADSET_OFFHOOK 1, OFFHOOK 2, other keys 3.
inline int audio_device_of_key(const str& key) {
  if (key == "SPEAKER") return 0;
  if (key == "HEADSET" || key == "HEADSET_OFFHOOK") return 1;
  if (key == "OFFHOOK") return 2;
  return 3;
}

}  // namespace minibrowser
