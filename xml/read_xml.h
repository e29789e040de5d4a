#pragma once
// Reading a flat XML document whose entries carry their data in
// attributes (the language files):
//
//   <phrases e="2"><phrase n="key" t="text"/>...</phrases>

#include "core/list.h"
#include "core/str.h"

// The values of key_attribute (when it is not empty) and text_attribute of
// every child of the root named entry_tag, in document order: key, text,
// key, text, ... A missing attribute gives an empty text. `source` is a
// file name with from_file, else the document itself. Values are decoded
// twice (&amp;lt; gives "<"); numeric references in texts give single
// bytes unless the root's attribute "e" is "2" (UTF-8); keys are always
// UTF-8. An unreadable source or another root tag gives an empty list.
list<str> read_xml(const str& source, const str& root_tag, const str& entry_tag,
                   const str& key_attribute, const str& text_attribute, bool from_file);
