#pragma once
// PIDF element classes: each XML element of a presence document (with its
// location and E911 extensions) is one object derived from pidf::Base that
// knows its tag, the attributes it takes, its text and, for containers, a
// fixed set of children held by value. Documents are read from an xml_tree
// and written back as text with CR LF lines and two-space indentation.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class xml_tree;

namespace pidf {

using element_iterator = list<xml_tree>::const_iterator;

// Constants shared by the element classes.
extern const char* const kXmlDeclaration;  // ends with CR LF
extern const char* const kXmlnsAttribute;
extern const char* const kLanguageAttribute;
extern const char* const kPidfNamespace;
extern const char* const kStatusNamespace;
extern const char* const kGeoprivNamespace;
extern const char* const kBasicPolicyNamespace;
extern const char* const kCivicAddressNamespace;
extern const char* const kMsftE911Namespace;
extern const char* const kLocationPolicyTagNamespace;
extern const char* const kPriorityAttribute;
extern const char* const kIdAttribute;
extern const char* const kEntityAttribute;

struct AttributeValue {
  int mandatory = 0;
  str value;  // unescaped
  AttributeValue() = default;
  AttributeValue(int m, const str& v) : mandatory(m), value(v) {}
};

using attribute_map = smap<str, AttributeValue>;

class Base {
 public:
  Base() = default;
  explicit Base(const str& tag);
  Base(const Base& other) = default;
  Base& operator=(const Base& other) = default;
  virtual ~Base() = default;

  // Reads the element at `element`; 1 when read and defined.
  virtual int Parse(element_iterator element);
  // The element as XML; empty when not defined.
  virtual str Serialize();
  // Adds the declaration of the element's namespace under a prefix (empty:
  // the default namespace).
  virtual void DeclareNamespace(const str& prefix);
  virtual void SetIndent(int level);

  int IsDefined() const { return defined; }
  str GetTagName() const { return tag; }
  int GetIndent() const { return indent; }
  void ResetIndent() { indent = -1; }
  str GetAttribute(const str& name) const;
  // Sets a registered attribute; an unregistered name changes nothing.
  void SetAttribute(const str& name, const str& value);
  str GetText() const;
  int SetText(const str& value);
  str GetNamespace(const str& prefix_key) const;
  void ClearNamespaces() { namespaces.clear(); }

  int TreeIsValid(element_iterator element);
  void AddNamespaces(element_iterator element);
  void InheritNamespaces(const attribute_map& parent_namespaces, const str& parent_uri);
  int NamespaceIsValid(const str& prefix);

 protected:
  void RegisterAttribute(const char* name, int mandatory) { attributes.insert(str(name), AttributeValue(mandatory, str())); }
  // The child level of a container at `level`.
  static int ChildLevel(int level) { return level < 0 ? 1 : level + 1; }
  // The walk over a container's children: each child element goes to the
  // first member of its name (handed this element's namespaces first); a
  // member that fails makes the container undefined, other children are
  // skipped with "<owner>::Parse: ignoring unexpected element".
  void ParseMembers(element_iterator element, Base* const* members, int count, const char* owner);
  // Reads the registered attribute; the element is defined exactly when
  // the value is not empty.
  int ReadKeyAttribute(element_iterator element, const char* name);
  // The first member whose tag is the local name; null when none.
  static Base* Match(const str& local, Base* const* members, int count);
  // Hands the member this element's namespaces and parses the child into
  // it; a failure makes this element undefined.
  void ParseChild(Base& member, element_iterator child);
  // A "note" child appended to the notes; a failure makes this element
  // undefined.
  void ParseNote(list<class LanguageBase>& notes, element_iterator child);
  // Text := the members' XML in order.
  void SerializeMembers(Base* const* members, int count);
  // Logs a missing member and makes the container undefined.
  void Require(const Base& member, const char* message);

  int defined = 0;
  attribute_map namespaces;
  str namespace_uri;
  attribute_map attributes;
  str text;  // escaped
  int indent = 0;
  str tag;
};

class LanguageBase : public Base {
 public:
  explicit LanguageBase(const str& tag);
  ~LanguageBase() override = default;
};

class BooleanBase : public Base {
 public:
  explicit BooleanBase(const str& tag) : Base(tag) {}
  int Parse(element_iterator element) override;
  int IsTrue() const;
  int IsFalse() const;
  int SetTrue();
  int SetFalse();
};

class RetransmissionAllowed : public BooleanBase {
 public:
  RetransmissionAllowed();
  ~RetransmissionAllowed() override = default;
};

class Basic : public Base {
 public:
  Basic() : Base(str("basic")) {}
  int Parse(element_iterator element) override;
};

class ConferenceMode : public Base {
 public:
  ConferenceMode() : Base(str("ConferenceMode")) {}
  int Parse(element_iterator element) override;
};

// The five XML special characters as character references.
str escape(const str& value);
// True for an element child (not a comment, instruction or text).
bool is_element(const xml_tree& node);
// Logs at level 7 when tracing is on.
void trace(const char* format, const str& argument);
void trace(const char* message);

}  // namespace pidf
