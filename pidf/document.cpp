/*
 * Reads, writes and indents the outer levels of a presence document. parse_document wraps the text
 * in an xml_tree and hands the root to Presence, which builds one Tuple for each tuple child, and
 * Tuple in turn passes its status child to Status. The inherited defined flag steers the child
 * loops: they stop once it is cleared, so a failure deep inside makes the enclosing elements
 * undefined as well. Serialize gathers the children's XML into the inherited text first and then
 * lets Base::Serialize produce the element.
 */
#include "pidf/document.h"

#include "core/log.h"
#include "xml/xml_tree.h"

namespace pidf {

namespace {

const str kNote("note");

}  // namespace

Contact::Contact() : Base(str("contact")) { RegisterAttribute(kPriorityAttribute, 0); }

// --- status -----------------------------------------------------------------------

Status::Status() : Base(str("status")) { namespace_uri = kStatusNamespace; }

int Status::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  for (auto child = element->ChildrenBegin(); child.valid() && defined; ++child) {
    if (!is_element(*child)) continue;
    const str local = child->GetName(false);
    Base* members[] = {&basic_, &geopriv_, &e911_extension_};
    if (Base* member = Match(local, members, 3)) {
      ParseChild(*member, child);
      continue;
    }
    // An unknown child is tolerated unless it demands to be understood: mustUnderstand "1" or
    // "true" makes the status undefined and ends the loop, while "0" or no attribute skips the
    // child without a trace.
    const str must = child->GetAttribute(str("mustUnderstand"));
    if (must == "true" || must == "1") {
      defined = 0;
      trace("Status::Parse: must but don't understand status value element %s\n", local);
    }
  }
  // One value element is enough, so a status holding just geopriv is accepted. The test on defined
  // keeps this message from following an earlier failure.
  if (defined && !basic_.IsDefined() && !geopriv_.IsDefined() && !e911_extension_.IsDefined()) {
    defined = 0;
    trace("Status::Parse: status element contains no value element\n");
  }
  return defined;
}

str Status::Serialize() {
  text = basic_.Base::Serialize();
  text.append(geopriv_.Serialize());
  text.append(e911_extension_.Serialize());
  return Base::Serialize();
}

void Status::SetIndent(int level) {
  indent = level;
  basic_.Base::SetIndent(ChildLevel(level));
  geopriv_.SetIndent(ChildLevel(level));
  e911_extension_.SetIndent(ChildLevel(level));
}

// --- tuple ------------------------------------------------------------------------

Tuple::Tuple() : Base(str("tuple")), timestamp_(str("timestamp")) { RegisterAttribute(kIdAttribute, 1); }

int Tuple::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  // The id comes before the children: a tuple whose id is missing or empty fails here and its
  // children are not looked at.
  if (!ReadKeyAttribute(element, kIdAttribute)) return 0;
  for (auto child = element->ChildrenBegin(); child.valid() && defined; ++child) {
    if (!is_element(*child)) continue;
    const str local = child->GetName(false);
    Base* members[] = {&status_, &contact_, &timestamp_};
    if (Base* member = Match(local, members, 3)) {
      ParseChild(*member, child);
    } else if (local == kNote) {
      ParseNote(notes_, child);
    } else {
      trace("Tuple::Parse: ignoring unexpected element %s\n", local);
    }
  }
  if (defined && !status_.IsDefined()) {
    defined = 0;
    trace("Tuple::Parse: tuple is missing the mandatory status element\n");
  }
  return defined;
}

// The output order is fixed as status, contact, timestamp, notes, whatever order the children were
// read in.
str Tuple::Serialize() {
  text = status_.Serialize();
  text.append(contact_.Base::Serialize());
  text.append(timestamp_.Base::Serialize());
  for (LanguageBase& note : notes_) text.append(note.Serialize());
  return Base::Serialize();
}

void Tuple::SetIndent(int level) {
  indent = level;
  status_.SetIndent(ChildLevel(level));
  contact_.Base::SetIndent(ChildLevel(level));
  timestamp_.Base::SetIndent(ChildLevel(level));
  for (LanguageBase& note : notes_) note.SetIndent(ChildLevel(level));
}

// --- presence ---------------------------------------------------------------------

Presence::Presence() : Base(str("presence")) {
  namespace_uri = kPidfNamespace;
  RegisterAttribute(kEntityAttribute, 1);
  // No tuples or notes exist yet, so this sets just the element's own level to -1. ChildLevel(-1)
  // is 1, as is ChildLevel(0).
  SetIndent(-1);
}

Presence& Presence::operator=(const Presence& other) {
  Base::operator=(other);
  if (this != &other) {
    tuples_ = other.tuples_;
    notes_ = other.notes_;
  }
  return *this;
}

int Presence::Parse(element_iterator element) {
  if (!element.valid()) return defined;
  if (!TreeIsValid(element)) return 0;
  if (!ReadKeyAttribute(element, kEntityAttribute)) return 0;
  for (auto child = element->ChildrenBegin(); child.valid() && defined; ++child) {
    if (!is_element(*child)) continue;
    const str local = child->GetName(false);
    if (local == "tuple") {
      Tuple tuple;
      // The tuple is a local object rather than a member, so the namespace handover that
      // ParseChild does for members is done here, before Parse needs it.
      tuple.InheritNamespaces(namespaces, namespace_uri);
      if (!tuple.Parse(child)) {
        defined = 0;
        continue;
      }
      const str id = tuple.GetAttribute(str(kIdAttribute));
      // Ids must be unique within the document: a repeat makes the whole document undefined,
      // though the first tuple stays in the map. The map is not cleared before reading, so ids
      // left from an earlier Parse count as repeats too.
      if (tuples_.contains(id)) {
        defined = 0;
        trace("Presence::Parse: tuple with id %s already exists\n", id);
      } else {
        tuples_.insert(id, tuple);
      }
    } else if (local == kNote) {
      ParseNote(notes_, child);
    } else {
      trace("Presence::Parse: ignoring unexpected element %s\n", local);
    }
  }
  return defined;
}

str Presence::Serialize() {
  text = str();
  for (auto it = tuples_.begin(); it != tuples_.end(); ++it) text.append(it->value.Serialize());
  for (LanguageBase& note : notes_) text.append(note.Serialize());
  return Base::Serialize();
}

// Reaches the tuples and notes held at the time of the call; ones added later keep their own level
// until the next call.
void Presence::SetIndent(int level) {
  indent = level;
  for (auto it = tuples_.begin(); it != tuples_.end(); ++it) it->value.SetIndent(ChildLevel(level));
  for (LanguageBase& note : notes_) note.SetIndent(ChildLevel(level));
}

int parse_document(Presence& document, const str& text) {
  // Parse takes a list iterator, so the single root node is put in a list of its own. A root that
  // is not an element returns 0 and leaves the document untouched.
  list<xml_tree> root;
  root.push_back(xml_tree(text, true));
  if (!is_element(root.front())) return 0;
  return document.Parse(root.begin());
}

}  // namespace pidf
