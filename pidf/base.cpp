#include "pidf/base.h"

#include "core/log.h"
#include "xml/xml_tree.h"

namespace pidf {

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
const char* const kXmlnsAttribute = "xmlns";
const char* const kLanguageAttribute = "xml:lang";
const char* const kPidfNamespace = "urn:ietf:params:xml:ns:pidf";
const char* const kStatusNamespace = "urn:ietf:params:xml:ns:pidf:status";
const char* const kGeoprivNamespace = "urn:ietf:params:xml:ns:pidf:geopriv10";
const char* const kBasicPolicyNamespace = "urn:ietf:params:xml:ns:pidf:geopriv10:basicPolicy";
const char* const kCivicAddressNamespace = "urn:ietf:params:xml:ns:pidf:geopriv10:civicAddr";
const char* const kMsftE911Namespace = "urn:schema:Rtc.LIS.msftE911PidfExtn.2008";
const char* const kLocationPolicyTagNamespace = "urn:schema:Rtc.Lis.LocationPolicyTagID.2008";
const char* const kPriorityAttribute = "priority";
const char* const kIdAttribute = "id";
const char* const kEntityAttribute = "entity";

namespace {

bool tracing() { return log_get_level() >= 7; }

const str& crlf() {
  static const str kCrLf("\r\n");
  return kCrLf;
}

}  // namespace

bool is_element(const xml_tree& node) {
  const str& name = node.GetTagName();
  return node.IsValid() && !name.empty() && name[0] != '?' && name[0] != '!';
}

void trace(const char* format, const str& argument) {
  if (tracing()) log_printf(7, 0, format, argument.c_str());
}

void trace(const char* message) {
  if (tracing()) log_printf(7, 0, "%s", message);
}

void Base::ParseMembers(element_iterator element, Base* const* members, int count, const char* owner) {
  for (auto child = element->ChildrenBegin(); child.valid() && defined; ++child) {
    if (!is_element(*child)) continue;
    const str local = child->GetName(false);
    Base* match = Match(local, members, count);
    if (match != nullptr) ParseChild(*match, child);
    else if (tracing()) log_printf(7, 0, "%s::Parse: ignoring unexpected element %s\n", owner, local.c_str());
  }
}

int Base::ReadKeyAttribute(element_iterator element, const char* name) {
  const str value = element->GetAttribute(str(name));
  attributes[str(name)].value = value;
  defined = value.empty() ? 0 : 1;
  return defined;
}

Base* Base::Match(const str& local, Base* const* members, int count) {
  for (int i = 0; i < count; ++i)
    if (local == members[i]->tag) return members[i];
  return nullptr;
}

void Base::ParseChild(Base& member, element_iterator child) {
  member.InheritNamespaces(namespaces, namespace_uri);
  if (member.Parse(child) != 1) defined = 0;
}

void Base::ParseNote(list<LanguageBase>& notes, element_iterator child) {
  LanguageBase note(str("note"));
  note.InheritNamespaces(namespaces, namespace_uri);
  if (note.Base::Parse(child)) notes.push_back(note);
  else defined = 0;
}

void Base::SerializeMembers(Base* const* members, int count) {
  text = str();
  for (int i = 0; i < count; ++i) text.append(members[i]->Serialize());
}

void Base::Require(const Base& member, const char* message) {
  if (member.IsDefined()) return;
  defined = 0;
  trace(message);
}

str escape(const str& value) {
  str out;
  xml_escape(out, value);
  return out;
}

Base::Base(const str& tag_name) : tag(tag_name) {}

str Base::GetAttribute(const str& name) const {
  const AttributeValue* a = attributes.find(name);
  return a != nullptr ? a->value : str();
}

void Base::SetAttribute(const str& name, const str& value) {
  AttributeValue* a = attributes.find(name);
  if (a != nullptr) a->value = value;
}

str Base::GetText() const { return xml_unescape(text); }

int Base::SetText(const str& value) {
  text = escape(value);
  defined = 1;
  return 1;
}

str Base::GetNamespace(const str& prefix_key) const {
  const AttributeValue* a = namespaces.find(prefix_key);
  return a != nullptr ? a->value : str();
}

int Base::NamespaceIsValid(const str&) { return 1; }

void Base::AddNamespaces(element_iterator element) {
  for (auto it = element->AttributesBegin(); it.valid(); ++it) {
    if (!it->name.starts_with(str(kXmlnsAttribute), true)) continue;
    str key = it->name.field(1, ':');
    if (!key.empty()) key.append(":");
    const str value = xml_unquote_attribute(it->value);
    if (tracing()) log_printf(7, 0, "Base::AddNamespaces: id=%s, value=%s\n", key.c_str(), value.c_str());
    namespaces.insert(key, AttributeValue(0, value));
    attributes.insert(it->name, AttributeValue(0, value));
  }
}

int Base::TreeIsValid(element_iterator element) {
  if (!element.valid()) return defined;
  const str local = element->GetName(false);
  if (tracing())
    log_printf(7, 0, "Base::TreeIsValid: namespace=%s, name=%s, expected:%s, already defined: %d\n",
               element->GetNamespacePrefix().c_str(), local.c_str(), tag.c_str(), defined);
  AddNamespaces(element);
  NamespaceIsValid(element->GetNamespacePrefix());
  if (local == tag) defined = !defined;
  return defined;
}

int Base::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  text = element->GetInnerXml();
  if (tracing()) log_printf(7, 0, "Base::Parse: content=%s\n", text.c_str());
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    AttributeValue& a = it->value;
    a.value = element->GetAttribute(it->key);
    if (tracing())
      log_printf(7, 0, "Base::Parse: att name=%s, value=%s, mandatory=%d\n", it->key.c_str(), a.value.c_str(),
                 a.mandatory);
    if (a.mandatory && a.value.empty()) {
      defined = 0;
      break;
    }
  }
  return defined;
}

void Base::InheritNamespaces(const attribute_map& parent_namespaces, const str& parent_uri) {
  if (&parent_namespaces != &namespaces) {
    namespaces.clear();
    for (auto it = parent_namespaces.begin(); it != parent_namespaces.end(); ++it)
      namespaces.insert(it->key, it->value);
  }
  namespace_uri = parent_uri;
}

str Base::Serialize() {
  if (!defined) return str();
  str out(indent == -1 ? kXmlDeclaration : "\r\n");
  str spaces;
  for (int i = 0; i < indent; ++i) spaces.append("  ");
  out.append(spaces);
  out.append("<");
  out.append(tag);
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (it->value.value.empty()) continue;
    out.append(" ");
    out.append(it->key);
    out.append("=\"");
    out.append(escape(it->value.value));
    out.append("\"");
  }
  out.append(">");
  out.append(text);
  if (text.starts_with(crlf(), true)) {
    out.append(crlf());
    out.append(spaces);
  }
  out.append("</");
  out.append(tag);
  out.append(">");
  return out;
}

void Base::DeclareNamespace(const str& prefix) {
  if (namespace_uri.empty()) return;
  const str name = prefix.empty() ? str(kXmlnsAttribute) : str(kXmlnsAttribute) + ":" + prefix;
  attributes.insert(name, AttributeValue(0, namespace_uri));
}

void Base::SetIndent(int level) { indent = level; }

LanguageBase::LanguageBase(const str& tag_name) : Base(tag_name) { RegisterAttribute(kLanguageAttribute, 0); }

namespace {

// Whether text is one of the accepted values (ASCII case ignored).
bool one_of(const str& text, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (text == v) return true;
  return false;
}

}  // namespace

int BooleanBase::Parse(element_iterator element) {
  if (!Base::Parse(element)) return 0;
  defined = one_of(text, {"true", "1", "false", "0"});
  return defined;
}

int BooleanBase::IsTrue() const { return one_of(text, {"true", "1"}); }
int BooleanBase::IsFalse() const { return one_of(text, {"false", "0"}); }

int BooleanBase::SetTrue() {
  text = one_of(text, {"1", "0"}) ? str("1") : str("true");
  defined = 1;
  return 1;
}

int BooleanBase::SetFalse() {
  text = one_of(text, {"1", "0"}) ? str("0") : str("false");
  defined = 1;
  return 1;
}

RetransmissionAllowed::RetransmissionAllowed() : BooleanBase(str("retransmission-allowed")) {
  namespace_uri = kBasicPolicyNamespace;
}

int Basic::Parse(element_iterator element) {
  if (!Base::Parse(element)) return 0;
  defined = one_of(text, {"open", "closed"});
  return defined;
}

int ConferenceMode::Parse(element_iterator element) {
  if (!Base::Parse(element)) return 0;
  defined = one_of(text, {"oneway", "twoway"});
  return defined;
}

}  // namespace pidf
