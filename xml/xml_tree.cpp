// The element tree: names, text, attributes, children and the fetch family.

#include "xml/xml_tree.h"

#include <cstring>
#include <utility>

#include "core/log.h"
#include "xml/xpath.h"

// Default-constructed, so its valid flag is 0; being const, it can be shared as a result without a
// caller changing it.
const xml_tree xml_tree::kEmptyTree;
const str xml_tree::kXmlnsPrefix("xmlns:");

xml_tree::xml_tree() = default;

// Escaping happens once, here, so callers pass plain text: "a<b" is stored as "a&lt;b". The tree
// is valid even when both strings are empty.
xml_tree::xml_tree(const str& name_, const str& text_, bool one_byte)
    : name(name_), text(xml_escape(text_, false, one_byte, true)), valid(1) {}

// Both assignments take the source out first: it may live inside this
// tree (a child assigned to its ancestor).
xml_tree& xml_tree::operator=(const xml_tree& other) {
  if (this == &other) return *this;
  // The copy is complete before any field of this tree changes, and the move assignment then does
  // the rest.
  xml_tree copy(other);
  return *this = std::move(copy);
}

xml_tree& xml_tree::operator=(xml_tree&& other) noexcept {
  if (this == &other) return *this;
  xml_tree taken(std::move(other));
  name = std::move(taken.name);
  attributes = std::move(taken.attributes);
  text = std::move(taken.text);
  parse_errors = std::move(taken.parse_errors);
  // The old children may be destroyed here, and other with them if it was one of them, so from
  // here on only taken may be read.
  children = std::move(taken.children);
  // A defaulted move copies an int, so the source keeps its own valid value whatever became of its
  // strings and lists.
  valid = taken.valid;
  return *this;
}

void xml_tree::Clear() {
  name = str();
  attributes.clear();
  text = str();
  parse_errors.clear();
  children.clear();
  valid = 0;
}

// --- names -------------------------------------------------------------------

str xml_tree::GetName(bool full) const {
  // Only the first colon counts: "a:b:c" gives "b:c".
  int colon = name.find(':');
  if (full || colon < 0) return name;
  return name.substr(colon + 1);
}

str xml_tree::GetNamespacePrefix() const {
  int colon = name.find(':');
  // A name that begins with a colon also gives an empty prefix, so the result alone does not tell
  // it from a name without one.
  return colon < 0 ? str() : name.substr(0, colon);
}

// --- text ----------------------------------------------------------------------

str xml_tree::GetText(bool one_byte) const {
  // The valid check hides the text that SetInnerXml leaves in a tree it does not mark valid;
  // GetStoredText still returns that text.
  return valid ? xml_unescape(text, one_byte) : str();
}

// The valid flag is left as it was: on a default-constructed tree the text is stored, but GetText
// and ToString go on returning nothing.
void xml_tree::SetText(const str& value, bool one_byte) {
  text = xml_escape(value, false, one_byte, true);
}

void xml_tree::AppendText(const str& value, bool one_byte) {
  // Each piece is escaped on its own, so a UTF-8 sequence must not be split over two calls. The
  // bytes C3 A9 in one call become "&#233;", but one byte per call gives "&#195;&#169;".
  text.append(xml_escape(value, false, one_byte, true));
}

// --- attributes ----------------------------------------------------------------

// A name given as bytes compares as the same name given as a str would.
str xml_tree::attribute_value(const char* attribute, int n, bool one_byte) const {
  if (!valid) return str();
  for (auto it = attributes.begin(); it.valid(); ++it)
    if (it->name.equals(attribute, n)) return xml_unquote_attribute(it->value, one_byte);
  return str();
}

str xml_tree::GetAttribute(const str& attribute, bool one_byte) const {
  return attribute_value(attribute.data(), attribute.length(), one_byte);
}

str xml_tree::GetAttribute(const char* attribute, bool one_byte) const {
  // strlen must not be given a null pointer, so a null name is looked up with length 0.
  return attribute_value(attribute, attribute == nullptr ? 0 : static_cast<int>(std::strlen(attribute)), one_byte);
}

// Tells an attribute with an empty value from a missing one; GetAttribute returns an empty string
// for both.
bool xml_tree::HasAttribute(const str& attribute) const {
  if (!valid) return false;
  for (auto it = attributes.begin(); it.valid(); ++it)
    if (it->name == attribute) return true;
  return false;
}

// Neither needs nor sets valid. AddNamespacePrefix relies on this: it sets a URI on a
// default-constructed tree and reads the stored form straight from the attribute list.
void xml_tree::SetAttribute(const str& attribute, const str& value, bool one_byte) {
  char quote = (value.empty() || value[0] == '\'') ? '\'' : '"';
  // A value that comes enclosed in that quote loses it; a quote only at one
  // end is part of the value (Bob "The Builder").
  int n = value.length();
  // The length test keeps a value that is one lone quote from counting as both its own start and
  // end; a single apostrophe is stored as '&apos;' inside apostrophes.
  bool enclosed = n >= 2 && value[0] == quote && value[n - 1] == quote;
  str stored;
  stored.append(quote);
  // Quotes inside the value are escaped too, so they cannot end it early: Bob "The Builder" is
  // stored as "Bob &quot;The Builder&quot;".
  stored.append(xml_escape(enclosed ? value.trim_char(quote) : value, true, one_byte, false));
  stored.append(quote);
  for (auto it = attributes.begin(); it.valid(); ++it) {
    if (it->name == attribute) {
      // The loop has to stop here, because the iterator's node is gone.
      attributes.erase(it);
      break;
    }
  }
  // A replaced attribute moves to the end of the list, so setting a value can change the order in
  // which attributes are written.
  attributes.push_back(name_value(attribute, stored));
}

// --- inner XML -------------------------------------------------------------------

str xml_tree::GetInnerXml() const {
  if (!valid) return str();
  // Without children the text comes back with no line end added: "abc" stays "abc", but with an
  // empty child b it becomes "abc", CR LF, "<b/>", CR LF. The serialiser in xml_write.cpp builds
  // the same layout by itself, so a change here has to be made there too.
  if (children.empty()) return text;
  str out = text;
  if (!text.empty()) out.append("\r\n", 2);
  for (auto it = children.begin(); it.valid(); ++it) {
    out.append(it->ToString(false));
    out.append("\r\n", 2);
  }
  return out;
}

void xml_tree::SetInnerXml(const str& xml) {
  // Runs before xml is read, so the argument must not be this tree's own stored text.
  Clear();
  str rest = xml.trim(StrConst::kWhiteSpace);
  // One state serves all the items, so a cut-off at the depth bound in one of them is known to the
  // parses that follow.
  parse_state state;
  while (!rest.empty()) {
    int before = rest.length();
    children.emplace_back();
    // Parse takes the item off the front of rest, which is what moves the loop forward.
    children.back().Parse(rest, 1, state);
    if (rest.length() >= before) break;  // no progress: never loop
  }
  if (children.empty()) return;
  // A single nameless child means plain text. Its stored text is lifted as it is, already escaped,
  // and valid keeps the 0 that Clear gave it.
  if (children.count() == 1 && children.front().name.empty()) {
    text = children.front().text;
    children.clear();
    return;
  }
  valid = 1;
}

// --- children --------------------------------------------------------------------

xml_tree::const_child_iterator xml_tree::find_child(const char* child_name, int n) const {
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->name.equals(child_name, n)) return it;
  // A default-constructed iterator stands for "not found"; callers test it with valid().
  return const_child_iterator();
}

xml_tree::const_child_iterator xml_tree::FindChild(const str& child_name) const {
  return find_child(child_name.data(), child_name.length());
}

xml_tree::const_child_iterator xml_tree::FindChild(const char* child_name) const {
  return find_child(child_name, child_name == nullptr ? 0 : static_cast<int>(std::strlen(child_name)));
}

xml_tree::child_iterator xml_tree::FindChildMutable(const str& child_name) {
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->name == child_name) return it;
  return child_iterator();
}

// GetAttribute gives an empty string for a missing attribute, so searching for an empty value also
// matches the first child that lacks it. Values are compared decoded.
xml_tree::const_child_iterator xml_tree::FindChildByAttribute(const str& attribute,
                                                              const str& value) const {
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->GetAttribute(attribute) == value) return it;
  return const_child_iterator();
}

xml_tree::child_iterator xml_tree::FindChildByAttributeMutable(const str& attribute,
                                                               const str& value) {
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->GetAttribute(attribute) == value) return it;
  return child_iterator();
}

xml_tree::const_child_iterator xml_tree::FindPath(const list<str>& path) const {
  const_child_iterator found;
  const xml_tree* current = this;
  for (auto step = path.begin(); step.valid(); ++step) {
    found = current->FindChild(*step);
    if (!found.valid()) return const_child_iterator();
    current = &*found;
  }
  return found;
}

xml_tree::child_iterator xml_tree::FindOrCreatePath(const list<str>& path, const str& stored_text,
                                                    bool reuse) {
  if (path.empty()) return child_iterator();
  child_iterator found;
  xml_tree* current = this;
  for (auto step = path.begin(); step.valid(); ++step) {
    // Without reuse every step is new, not just the last: asking twice for the path a, b leaves
    // two a elements with one b each.
    found = reuse ? current->FindChildMutable(*step) : child_iterator();
    if (!found.valid()) found = current->children.push_back(xml_tree(*step, str()));
    current = &*found;
  }
  // Only the text is replaced; a reused element keeps its attributes and children. Unlike
  // AddChild, this method does not make an empty starting tree valid.
  current->text = stored_text;
  return found;
}

// The result is a copy, so changing it does not change this tree; use FindChildMutable for that.
xml_tree xml_tree::GetChild(const str& child_name) const {
  auto it = FindChild(child_name);
  return it.valid() ? *it : xml_tree();
}

xml_tree xml_tree::GetChildByAttribute(const str& attribute, const str& value) const {
  auto it = FindChildByAttribute(attribute, value);
  return it.valid() ? *it : xml_tree();
}

list<xml_tree> xml_tree::GetChildren(const str& child_name) const {
  list<xml_tree> out;
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->name == child_name) out.push_back(*it);
  return out;
}

xml_tree::child_iterator xml_tree::AddChild(const xml_tree& child, bool at_front) {
  if (!child.valid) return child_iterator();
  // Must come before the insertion, since it tests for a tree that has no children yet.
  if (!valid && name.empty() && children.empty()) valid = 1;
  if (!child.name.empty()) return at_front ? children.push_front(child) : children.push_back(child);

  // A fragment or text node: its content is moved in instead.
  list<xml_tree> moved(child.children);
  // The text node goes after the child's own children. The constructor escapes its argument, so
  // the text is decoded first; passing the stored "a&lt;b" would give "a&amp;lt;b".
  if (!child.text.empty()) moved.push_back(xml_tree(str(), child.GetText()));
  if (moved.empty()) return child_iterator();
  // Taken before the splice, which empties moved; the iterator follows its node into this tree.
  child_iterator first = moved.begin();
  children.splice(at_front ? children.begin() : child_iterator(), moved);
  return first;
}

void xml_tree::InsertChild(const xml_tree& child, child_iterator& position) {
  // Unlike AddChild, this path does not check whether the child is valid.
  if (position.valid()) position = children.insert(position, child);
  else position = AddChild(child, false);
}

xml_tree::child_iterator xml_tree::InsertChildren(xml_tree& other, child_iterator position) {
  // Has to look at other.children before the splice below empties it.
  if (!valid && name.empty() && children.empty()) valid = other.children.empty() ? 0 : 1;
  if (other.children.empty()) return child_iterator();
  child_iterator first = other.children.begin();
  children.splice(position, other.children);
  return first;
}

xml_tree::child_iterator xml_tree::RemoveChild(child_iterator& position) {
  // With no children nothing is erased and the position stays as it was. Otherwise it must point
  // to a child of this tree. A loop that removes must not advance as well, since the position
  // already stands on the next child.
  if (children.empty()) return position;
  child_iterator next = children.erase(position);
  position = next;
  return next;
}

// --- fetch family ------------------------------------------------------------------

void xml_tree::FetchChildren(const str* const* names, str* const* outs, int count,
                             bool inner) const {
  // names and outs run in parallel, count entries each. With two children a holding 1 and 2, the
  // output for a ends as "2", while GetChildInnerXml would give "1".
  for (auto it = children.begin(); it.valid(); ++it) {
    for (int i = 0; i < count; ++i) {
      if (it->name == *names[i]) {
        *outs[i] = inner ? it->GetInnerXml() : it->ToString(false);
        // A child goes to the first name that matches, so a name listed twice fills only its first
        // output.
        break;
      }
    }
  }
}

bool xml_tree::GetChildInnerXml(const str& n1, str& o1) const {
  auto it = FindChild(n1);
  if (!it.valid()) return false;
  o1 = it->GetInnerXml();
  return true;
}

void xml_tree::GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2) const {
  const str* names[] = {&n1, &n2};
  str* outs[] = {&o1, &o2};
  // The count must equal the length of both arrays, here and in the other forms.
  FetchChildren(names, outs, 2, true);
}

void xml_tree::GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2,
                                   const str& n3, str& o3) const {
  const str* names[] = {&n1, &n2, &n3};
  str* outs[] = {&o1, &o2, &o3};
  FetchChildren(names, outs, 3, true);
}

void xml_tree::GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2,
                                   const str& n3, str& o3, const str& n4, str& o4) const {
  const str* names[] = {&n1, &n2, &n3, &n4};
  str* outs[] = {&o1, &o2, &o3, &o4};
  FetchChildren(names, outs, 4, true);
}

void xml_tree::GetChildrenInnerXml(const str& n1, str& o1, const str& n2, str& o2,
                                   const str& n3, str& o3, const str& n4, str& o4,
                                   const str& n5, str& o5) const {
  const str* names[] = {&n1, &n2, &n3, &n4, &n5};
  str* outs[] = {&o1, &o2, &o3, &o4, &o5};
  FetchChildren(names, outs, 5, true);
}

bool xml_tree::GetChildXml(const str& n1, str& o1) const {
  auto it = FindChild(n1);
  if (!it.valid()) return false;
  o1 = it->ToString(false);
  return true;
}

void xml_tree::GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2) const {
  const str* names[] = {&n1, &n2};
  str* outs[] = {&o1, &o2};
  FetchChildren(names, outs, 2, false);
}

void xml_tree::GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                              str& o3) const {
  const str* names[] = {&n1, &n2, &n3};
  str* outs[] = {&o1, &o2, &o3};
  FetchChildren(names, outs, 3, false);
}

void xml_tree::GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                              str& o3, const str& n4, str& o4) const {
  const str* names[] = {&n1, &n2, &n3, &n4};
  str* outs[] = {&o1, &o2, &o3, &o4};
  FetchChildren(names, outs, 4, false);
}

void xml_tree::GetChildrenXml(const str& n1, str& o1, const str& n2, str& o2, const str& n3,
                              str& o3, const str& n4, str& o4, const str& n5, str& o5) const {
  const str* names[] = {&n1, &n2, &n3, &n4, &n5};
  str* outs[] = {&o1, &o2, &o3, &o4, &o5};
  FetchChildren(names, outs, 5, false);
}

// --- other ---------------------------------------------------------------------------

bool xml_tree::HasParseErrors() const {
  // Checked without regard to valid; the search stops at the first element found with an error.
  if (!parse_errors.empty()) return true;
  for (auto it = children.begin(); it.valid(); ++it)
    if (it->HasParseErrors()) return true;
  return false;
}

// Inside the class the plain name Xpath means this method, so the evaluator's type needs its
// leading "::".
const xml_tree& xml_tree::Xpath(const str& expression, bool verbose, bool nearest) const {
  if (!valid) return *this;
  ::Xpath evaluator(str(), verbose ? 9 : 5, nearest ? 1 : 0);
  // The evaluator is destroyed on return, so the reference from Fetch must not point into it.
  return evaluator.Fetch(*this, expression);
}
