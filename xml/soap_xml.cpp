// The SOAP envelope element of CSTA.

#include "core/log.h"
#include "xml/soap.h"

namespace {

// The names the envelope uses, whatever the peer wrote.
const char kPrefix[] = "SOAP-ENV";
const char kEnvelope[] = "SOAP-ENV:Envelope";
const char kHeader[] = "SOAP-ENV:Header";
const char kBody[] = "SOAP-ENV:Body";
const char kDeclaration[] = "xmlns:SOAP-ENV";

// The comparison is exact, so a URI that differs from both constants in any way gives -1, and so
// does an empty one.
int version_of(const str& uri) {
  if (uri == kSoap11EnvelopeNs) return soap_xml::kSoap11;
  if (uri == kSoap12EnvelopeNs) return soap_xml::kSoap12;
  return -1;
}

}  // namespace

// Works on its own copy of the received tree. A tree that is invalid or not named Envelope returns
// before envelope_valid or version is assigned here.
soap_xml::soap_xml(const xml_tree& received) : xml_tree(received) {
  if (!xml_tree::IsValid() || !(GetName(false) == "Envelope")) return;
  envelope_valid = 1;
  // Read before the renaming, since the old prefix is needed again below to find its declaration.
  str old_prefix = GetNamespacePrefix();
  ChangeNamespacePrefix(str(kPrefix), old_prefix, true);

  version = version_of(GetAttribute(str(kDeclaration)));
  // Not tried for an unprefixed envelope or one that already used SOAP-ENV.
  if (version < 0 && !old_prefix.empty() && !(old_prefix == str(kPrefix))) {
    // Any prefix the peer bound to the envelope namespace will do: its
    // declaration then names the prefix the tree uses now.
    str old_declaration = kXmlnsPrefix + old_prefix;
    version = version_of(GetAttribute(old_declaration));
    // Success is tested as above zero but failure further down as below zero, so the version
    // constants have to stay positive.
    if (version > 0) {
      list<name_value>& attributes = MutableAttributes();
      // A SOAP-ENV declaration bound to some other URI goes first; otherwise the renaming below
      // would leave two attributes of the same name. erase() gives the next position, so only a
      // kept attribute advances the iterator.
      for (auto it = attributes.begin(); it.valid();) {
        if (it->name == str(kDeclaration)) it = attributes.erase(it);
        else ++it;
      }
      for (auto it = attributes.begin(); it.valid(); ++it)
        if (it->name == old_declaration) it->name = str(kDeclaration);
    }
  }
  if (version < 0) {
    envelope_valid = 0;
    return;
  }
  // HeaderBegin, BodyBegin and the Add methods look these elements up by name, so an accepted
  // envelope gets an empty one where the peer sent none.
  if (!FindChild(str(kHeader)).valid()) GetChildList().push_back(xml_tree(str(kHeader), str()));
  if (!FindChild(str(kBody)).valid()) GetChildList().push_back(xml_tree(str(kBody), str()));
}

// Any version other than kSoap11 is declared with the 1.2 namespace, the same split AddFault
// makes.
soap_xml::soap_xml(int version_) : xml_tree(str(kEnvelope), str()), envelope_valid(1), version(version_) {
  SetAttribute(str(kDeclaration), str(version_ == kSoap11 ? kSoap11EnvelopeNs : kSoap12EnvelopeNs));
  GetChildList().push_back(xml_tree(str(kHeader), str()));
  GetChildList().push_back(xml_tree(str(kBody), str()));
}

xml_tree::child_iterator soap_xml::HeaderBegin() {
  auto header = FindChildMutable(str(kHeader));
  return header.valid() ? header->ChildrenBeginMutable() : child_iterator();
}

xml_tree::child_iterator soap_xml::BodyBegin() {
  auto body = FindChildMutable(str(kBody));
  return body.valid() ? body->ChildrenBeginMutable() : child_iterator();
}

// Without a Header element the child is dropped silently.
void soap_xml::AddHeader(const xml_tree& child) {
  auto header = FindChildMutable(str(kHeader));
  if (header.valid()) header->AddChild(child);
}

void soap_xml::AddBody(const xml_tree& child) {
  auto body = FindChildMutable(str(kBody));
  if (body.valid()) body->AddChild(child);
}

void soap_xml::AddFault(int code, const str& reason, const xml_tree& detail) {
  // One code indexes both tables, so their order must agree: code 2 is Client in 1.1 and Sender in
  // 1.2.
  static const char* const kSoap11Codes[] = {"MustUnderstand", "VersionMismatch", "Client", "Server"};
  static const char* const kSoap12Codes[] = {"MustUnderstand", "VersionMismatch", "Sender", "Receiver"};
  if (code < 0 || code > 3) {
    if (log_get_level(LOG_MOD_TOOLS) >= LOG_DEBUG0)
      log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "Cannot add faultcode to soap-xml cause of unknown value.\n");
    // Still a fault, so the peer does not take the answer for a success.
    code = kServer;
  }
  xml_tree fault(str("SOAP-ENV:Fault"), str());
  xml_tree::child_iterator detail_element;
  if (version == kSoap11) {
    fault.FindOrCreatePath(list<str>{str("faultcode")}, str(kSoap11Codes[code]), false);
    fault.AddChild(xml_tree(str("faultstring"), reason));
    detail_element = fault.FindOrCreatePath(list<str>{str("detail")}, str(), false);
  } else {
    fault.FindOrCreatePath(list<str>{str("Code"), str("Value")}, str(kSoap12Codes[code]), false);
    auto text = fault.FindOrCreatePath(list<str>{str("Reason"), str("Text")}, str(), false);
    text->SetText(reason);
    detail_element = fault.FindOrCreatePath(list<str>{str("Detail")}, str(), false);
  }
  // Runs before the detail is attached, so the prefix goes to the fault's own elements and the
  // caller's detail keeps its names.
  fault.AddNamespacePrefix(str(kPrefix), str(), true, true, false, false);
  detail_element->AddChild(detail);
  AddBody(fault);
}
