#pragma once
// xml_tree: the program's XML element tree, with its lenient parser, the
// escaping functions and the serialiser.
//
// One xml_tree is one element: tag name, attributes, character data and
// child items. Text is held in its document form: `text` is stored escaped
// and attribute values are stored quoted and escaped, exactly as they stand
// (or would stand) in a file. Setters escape, getters decode, and ToString
// writes the stored forms.
//
// Tag names, attribute names and attribute values compare without regard
// to ASCII case (str equality); tag names compare in full, prefix included.
// Serialised XML uses CR LF line ends and two spaces of indentation.
//
// The parser never fails: whatever it cannot make sense of is recorded as a
// text in `parse_errors` of the element being parsed (HasParseErrors), and
// parsing goes on. Nesting is bounded (kMaxDepth); a deeper document ends
// with a parse error instead of recursing further.
//
// Kinds of trees: an element has a name that begins with neither "?" nor
// "!"; a processing instruction keeps its "?" (?xml), a comment or
// declaration keeps its "!" and its content (!-- note --, !DOCTYPE html); a
// text node is a valid nameless tree with only text; a fragment is a
// nameless container of several items; the empty tree is the default state
// (not valid).

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class xml_tree {
 public:
  using child_iterator = list<xml_tree>::iterator;
  using const_child_iterator = list<xml_tree>::const_iterator;
  using attribute_iterator = list<name_value>::iterator;
  using const_attribute_iterator = list<name_value>::const_iterator;

  // Deepest element nesting the parser builds.
  static constexpr int kMaxDepth = 256;

  // A default-constructed tree (never valid): the "nothing found" result.
  static const xml_tree kEmptyTree;
  // "xmlns:", the start of namespace declaration names.
  static const str kXmlnsPrefix;

  // --- construction --------------------------------------------------------
  xml_tree();
  // Parses one item off the front of the trimmed text. With skip_prolog,
  // processing instructions, comments, declarations and character data in
  // front of the first element are passed over; the tree then stays not
  // valid only when the trimmed text was empty. Without it the tree is
  // always valid. Whatever follows the first item is ignored.
  xml_tree(const str& text, bool skip_prolog);
  // (Forms that keep a literal 0 or 1, or a literal text, from being read
  // as another constructor's arguments.)
  xml_tree(const str& text, int skip_prolog) : xml_tree(text, skip_prolog != 0) {}
  xml_tree(const char* text, bool skip_prolog) : xml_tree(str(text), skip_prolog) {}
  xml_tree(const char* text, int skip_prolog) : xml_tree(str(text), skip_prolog != 0) {}
  // A valid element with the name unchanged and the text escaped (text
  // mode, quotes kept). An empty name gives a nameless text node.
  xml_tree(const str& name, const str& text, bool one_byte = false);
  // (The char-pointer forms keep a text pointer from choosing the parsing
  // constructor through the pointer-to-bool conversion.)
  xml_tree(const str& name, const char* text, bool one_byte = false)
      : xml_tree(name, str(text), one_byte) {}
  xml_tree(const char* name, const char* text, bool one_byte = false)
      : xml_tree(str(name), str(text), one_byte) {}
  xml_tree(const xml_tree& other) = default;
  xml_tree(xml_tree&& other) noexcept = default;
  xml_tree& operator=(const xml_tree& other);
  xml_tree& operator=(xml_tree&& other) noexcept;
  ~xml_tree() = default;

  // Empties every field and clears `valid`.
  void Clear();
  bool IsValid() const { return valid != 0; }

  // --- names ---------------------------------------------------------------
  const str& GetTagName() const { return name; }
  // The full name, or with `full` clear the part after the first colon.
  str GetName(bool full) const;
  // The part of the name before the first colon; empty without one.
  str GetNamespacePrefix() const;

  // Puts prefix ":" on every unprefixed name (and, as asked, attribute name
  // and text) and declares the prefix with `uri` when it is not empty;
  // with `recurse` descendants get the prefix but no declaration. Items
  // named "?..." or "!..." are left alone; a nameless tree applies it to
  // its children.
  void AddNamespacePrefix(const str& prefix, const str& uri, bool recurse, bool on_name,
                          bool on_attributes, bool on_text);
  // Replaces old_prefix ":" by new_prefix ":" (nothing when new_prefix is
  // empty) at the start of names, attribute names and the text. An empty
  // old prefix changes nothing.
  void ChangeNamespacePrefix(const str& new_prefix, const str& old_prefix, bool recurse);
  void ReplaceNamePrefix(const str& new_start, const str& old_start, bool recurse);

  // --- text ------------------------------------------------------------------
  // The decoded text; empty when not valid.
  str GetText(bool one_byte = false) const;
  // The stored (escaped) text.
  const str& GetStoredText() const { return text; }
  void SetText(const str& value, bool one_byte = false);
  void AppendText(const str& value, bool one_byte = false);

  // --- attributes --------------------------------------------------------------
  // The decoded value of the first attribute of that name; empty when there
  // is none or the tree is not valid.
  str GetAttribute(const str& attribute, bool one_byte = false) const;
  // (A literal name is compared as it stands, with no str made for it.)
  str GetAttribute(const char* attribute, bool one_byte = false) const;
  bool HasAttribute(const str& attribute) const;
  // Quotes and escapes the value (apostrophes when it is empty or begins
  // with one, else double quotes; surrounding quotes of that kind are
  // dropped first) and appends it, replacing the first attribute of an
  // equal name.
  void SetAttribute(const str& attribute, const str& value, bool one_byte = false);
  const_attribute_iterator AttributesBegin() const { return attributes.begin(); }
  attribute_iterator AttributesBeginMutable() { return attributes.begin(); }
  const list<name_value>& GetAttributeList() const { return attributes; }

  // --- inner XML -----------------------------------------------------------------
  // The stored text, then (CR LF after a non-empty text) each child's
  // ToString(false) followed by CR LF. Empty when not valid.
  str GetInnerXml() const;
  // Clears the tree and parses the trimmed text item by item into its
  // children. The tree stays nameless; it is valid when the text held
  // markup (a named child or several children). Plain text ends up as the
  // tree's own text, not valid.
  void SetInnerXml(const str& xml);

  // --- children ------------------------------------------------------------------
  int ChildCount() const { return children.count(); }
  list<xml_tree>& GetChildList() { return children; }
  const list<xml_tree>& GetChildList() const { return children; }
  const_child_iterator ChildrenBegin() const { return children.begin(); }
  child_iterator ChildrenBeginMutable() { return children.begin(); }

  const_child_iterator FindChild(const str& child_name) const;
  const_child_iterator FindChild(const char* child_name) const;
  child_iterator FindChildMutable(const str& child_name);
  const_child_iterator FindChildByAttribute(const str& attribute, const str& value) const;
  child_iterator FindChildByAttributeMutable(const str& attribute, const str& value);
  // The child reached by one FindChild per name; end when one is missing or
  // the path is empty.
  const_child_iterator FindPath(const list<str>& path) const;
  // Walks the path, reusing the first child of each name when `reuse` is
  // set and appending new elements otherwise; the last one gets `stored_text`
  // unescaped (callers pass escaped text). End for an empty path.
  child_iterator FindOrCreatePath(const list<str>& path, const str& stored_text, bool reuse);

  // Copies; the empty tree when nothing matches.
  xml_tree GetChild(const str& child_name) const;
  xml_tree GetChildByAttribute(const str& attribute, const str& value) const;
  list<xml_tree> GetChildren(const str& child_name) const;

  // Adds a copy of a valid child (at the end or the front); a nameless child
  // has its children, and its text as a text node, moved in instead. An
  // invalid child adds nothing (end iterator). An empty nameless tree
  // becomes valid by it.
  child_iterator AddChild(const xml_tree& child, bool at_front = false);
  // A copy before a valid position (no fragment handling); else AddChild.
  // The position is set to the new node.
  void InsertChild(const xml_tree& child, child_iterator& position);
  void InsertChild(child_iterator& position, const xml_tree& child) { InsertChild(child, position); }
  // Moves every child of `other` before the position (at the end for the
  // end iterator); returns the first moved node or end.
  child_iterator InsertChildren(xml_tree& other, child_iterator position);
  // Erases the child at the position; returns (and sets the position to)
  // the next one.
  child_iterator RemoveChild(child_iterator& position);

  // Fetch family: the inner XML (or the XML) of the child of each name. An
  // output whose name matches no child is left unchanged. The one-name
  // forms take the first match and return whether there was one; with
  // several names every child is examined and the last match of a name wins.
  bool GetChildInnerXml(const str& n1, str& o1) const;
  void GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2) const;
  void GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                           str& o3) const;
  void GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                           str& o3, const str& n4, str& o4) const;
  void GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                           str& o3, const str& n4, str& o4, const str& n5, str& o5) const;
  bool GetChildXml(const str& n1, str& o1) const;
  void GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2) const;
  void GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                      str& o3) const;
  void GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                      str& o3, const str& n4, str& o4) const;
  void GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                      str& o3, const str& n4, str& o4, const str& n5, str& o5) const;

  // --- other -----------------------------------------------------------------------
  // True when this element or a descendant recorded a parse error.
  bool HasParseErrors() const;
  const list<str>& GetParseErrors() const { return parse_errors; }

  // The element an Xpath expression selects, searching from this tree (see
  // xml/xpath.h); an invalid shared element when nothing matched, the tree
  // itself when it is not valid. The result is valid until the next
  // evaluation.
  const xml_tree& Xpath(const str& expression, bool verbose = false, bool nearest = false) const;

  // The serialised tree; with_header puts the XML declaration in front.
  // Empty when not valid.
  str ToString(bool with_header = false) const;

  // Clears the tree and parses one item off the front of the text, which
  // keeps the rest.
  void Parse(str& text);

  // Cuts the first complete top-level element (with anything in front of
  // it) off the buffer; the whole buffer when none completes.
  static str CutFirstElement(str& buffer);
  // The content of the first CDATA section, or the whole text without one.
  static str GetCdataContent(const str& text);
  // Index of the first `c` outside quoted spans; -1 when none.
  static int FindCharOutsideQuotes(const str& text, char c);
  // Attribute values holding <, >, ' or " inside their quotes are stored
  // re-quoted and escaped; others stay as written.
  static void NormaliseAttributeValue(str& value);

  // The parser's segment cutter and closing-tag stripper; see xml_parse.cpp.
  static str CutOffFirstSegmentStart(str& text, bool& closed, bool& is_text, list<str>& errors);
  static bool StripLeadingClosureIfPresent(str& text, list<str>& errors);

 protected:
  list<name_value>& MutableAttributes() { return attributes; }

 private:
  // Shared by one parse: set when the depth bound cut the document off.
  struct parse_state {
    bool aborted = false;
  };
  struct writer;
  void Parse(str& text, int depth, parse_state& state);
  void AddAttributePiece(const str& piece);
  void FetchChildren(const str* const* names, str* const* outs, int count, bool inner) const;
  // The lookups by a name of n bytes.
  str attribute_value(const char* attribute, int n, bool one_byte) const;
  const_child_iterator find_child(const char* child_name, int n) const;

  str name;
  list<name_value> attributes;
  str text;
  list<str> parse_errors;
  list<xml_tree> children;
  int valid = 0;
};

// --- escaping -------------------------------------------------------------------

// Escapes a text for storage. & < > become entities; ' and " too unless
// keep_quotes. Other printable ASCII stays; TAB, LF, CR and backslash stay
// in text mode; every other byte becomes a decimal numeric reference: a
// whole UTF-8 sequence as its code point (or, with one_byte, each byte as
// itself); in attribute mode a backslash with three octal digits as their
// value. Bytes that do not start a complete, valid UTF-8 sequence are
// written as their own values. Control characters other than TAB, LF and
// CR (and the other code points XML 1.0 does not allow) are dropped: no
// reference to them would be well-formed.
// Text content: (text, false, one_byte, true); attribute values:
// (text, true, one_byte, false).
str xml_escape(const str& text, bool attribute_mode = false, bool one_byte = false,
               bool keep_quotes = false);
// The same into an output: & < > " ' as entities (text mode, quotes
// escaped).
void xml_escape(str& out, const str& text);
// Decodes &apos; &quot; &amp; &lt; &gt; &aquot; (any case) and numeric
// references (to UTF-8, or with one_byte to the low byte). A reference to
// NUL, a surrogate or a code point above 0x10FFFF is left as it stands.
str xml_unescape(const str& text, bool one_byte = false);
// A double quote, the value escaped in attribute mode, a double quote.
str xml_quote_attribute(const str& value, bool one_byte = false);
void xml_quote_attribute(str& out, const str& value);
// The decoded content of a stored attribute value; an unquoted value comes
// back unchanged.
str xml_unquote_attribute(const str& value, bool one_byte = false);
