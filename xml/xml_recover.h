#pragma once
// Strict well-formedness of a document, and reading a damaged one child by
// child: the settings files hold one flat list of elements under their
// root, and one broken element must not take the ones after it along.

#include "core/str.h"
#include "xml/xml_tree.h"

// Whether the text is a well-formed XML document in the sense that matters
// for reading it back: one root element; start and end tags that pair by
// name; quoted attribute values without "<"; comments, CDATA sections and
// processing instructions closed; no markup but white space, comments and
// processing instructions around the root; nesting within
// xml_tree::kMaxDepth. References are not resolved. On false,
// `error_offset` (when given) is the byte offset where it failed.
bool xml_well_formed(const str& text, int* error_offset = nullptr);

struct xml_recovery {
  // The root element with the children that were kept; not valid when no
  // root start tag could be read.
  xml_tree root;
  bool damaged = false;   // the text was not well-formed
  int first_damage = -1;  // byte offset of the first fault found
  int kept = 0;           // children kept from a damaged text
  int skipped = 0;        // pieces passed over in a damaged text
};

// A well-formed text is parsed as it stands. A damaged one keeps its root
// start tag and every child element that is well-formed on its own, in
// order; stray end tags, broken elements and text between the children are
// passed over. A broken child that holds elements (the documents of a
// settings container) is read the same way, down to a few levels, and kept
// with the children it still has. Reading ends at the root's end tag or
// the end of the text.
xml_recovery xml_recover_document(const str& text);
