/*
 * Implements the location and E911 elements as containers that share one pattern. Parse checks the
 * element, lists its members in an array, lets ParseMembers hand each child to the member of its
 * name, and then calls Require for the mandatory ones. Serialize passes the same members to
 * SerializeMembers, where the array order becomes the output order, and Base::Serialize wraps the
 * result. SetIndent stores the level and gives the members the next one. CivicAddress also turns
 * its fields into display text from a format.
 */
#include "pidf/location.h"

#include "core/log.h"
#include "xml/xml_tree.h"

namespace pidf {

namespace {

// Indexed by CivicField, so the order must match the enum exactly; PLC, for example, is entry 27
// in both. Names missing at the end would become null pointers, which the constructor passes to
// str.
const char* const kCivicNames[kCivicFieldCount] = {
    "country", "A1",  "A2",   "A3",    "A4",   "A5",  "A6",  "PRM", "PRD",  "RD",   "STS",
    "POD",     "POM", "RDSEC", "RDBR", "RDSUBBR", "HNO", "HNS", "LMK", "LOC", "FLR", "NAM",
    "PC",      "BLD", "UNIT", "ROOM",  "SEAT", "PLC", "PCN", "POBOX", "ADDCODE"};

// country and PLC take no language attribute.
bool has_language(int i) {
  return i != static_cast<int>(CivicField::country) && i != static_cast<int>(CivicField::PLC);
}

}  // namespace

LocationPolicyTagID::LocationPolicyTagID() : Base(str("LocationPolicyTagID")) {
  namespace_uri = kLocationPolicyTagNamespace;
}

// --- civic address ---------------------------------------------------------------

CivicAddress::CivicAddress() : LanguageBase(str("civicAddress")) {
  // The array holds plain Base objects, so a LanguageBase is sliced when stored. Nothing is lost
  // by that: LanguageBase adds no data of its own, and attributes registered by its constructor
  // live in the Base part.
  for (int i = 0; i < kCivicFieldCount; ++i)
    fields_[i] = has_language(i) ? static_cast<Base>(LanguageBase(str(kCivicNames[i]))) : Base(str(kCivicNames[i]));
}

void CivicAddress::members(Base** out) {
  for (int i = 0; i < kCivicFieldCount; ++i) out[i] = &fields_[i];
}

int CivicAddress::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  Base* m[kCivicFieldCount];
  members(m);
  ParseMembers(element, m, kCivicFieldCount, "CivicAddress");
  return defined;
}

str CivicAddress::Serialize() {
  Base* m[kCivicFieldCount];
  members(m);
  SerializeMembers(m, kCivicFieldCount);
  return Base::Serialize();
}

void CivicAddress::SetIndent(int level) {
  indent = level;
  for (Base& f : fields_) f.SetIndent(ChildLevel(level));
}

str CivicAddress::GetFieldText(const str& name) const {
  for (int i = 0; i < kCivicFieldCount; ++i)
    if (name == kCivicNames[i]) return fields_[i].GetText();
  return str();
}

// One pass over the format, where start marks the first character not yet copied or used. With HNO
// "12" and RD "Main St", "{HNO} {RD}" gives "12 Main St": the brace at 4 looks up characters 1 to
// 3, the one at 6 copies the blank, and the one at 9 looks up 7 to 8. A name without a field adds
// nothing.
str CivicAddress::GenerateDisplayString(const str& format) const {
  trace("CivicAddress::GenerateDisplayString: format=%s", format);
  str out;
  int start = 0;
  bool escaped = false;
  bool in_placeholder = false;
  const int n = format.length();
  // The pending segment up to the backslash before i, then c.
  auto take_escape = [&](int i, const char* c) {
    // The backslash sits at i - 1 and is left out. In "a\{b" the brace is at 2, so substr(0, 1)
    // copies "a", the brace follows, and start moves to 3.
    out.append(format.substr(start, i - 1 - start));
    out.append(c);
    start = i + 1;
    escaped = false;
  };
  for (int i = 0; i < n; ++i) {
    const char c = format[i];
    if (c == '\\') {
      // A backslash as the last character starts no escape and is copied literally with the tail.
      if (escaped) take_escape(i, "\\");
      else if (i != n - 1) escaped = true;
    } else if (c == 'n' && escaped) {
      take_escape(i, "\n");
    } else if (c == '{' || c == '}') {
      const bool open = c == '{';
      if (escaped) {
        take_escape(i, open ? "{" : "}");
      } else if (open && !in_placeholder) {
        out.append(format.substr(start, i - start));
        start = i + 1;
        in_placeholder = true;
      } else if (!open && in_placeholder) {
        out.append(GetFieldText(format.substr(start, i - start)));
        start = i + 1;
        in_placeholder = false;
      }
    } else {
      // An unknown escape such as \t is no escape: start has not moved, so backslash and letter
      // are both copied with the segment.
      escaped = false;
    }
  }
  if (start < n) out.append(format.substr(start));
  return out;
}

// --- location-info ----------------------------------------------------------------

int LocationInfo::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  Base* m[] = {&civic_address_};
  ParseMembers(element, m, 1, "LocationInfo");
  // Checked only if the children were read without failure, so a bad civicAddress is not also
  // reported as missing.
  if (defined) Require(civic_address_, "LocationInfo::Parse: location-info element is missing the civicAddress element\n");
  return defined;
}

str LocationInfo::Serialize() {
  Base* m[] = {&civic_address_};
  SerializeMembers(m, 1);
  return Base::Serialize();
}

void LocationInfo::SetIndent(int level) {
  indent = level;
  civic_address_.SetIndent(ChildLevel(level));
}

// --- usage-rules ------------------------------------------------------------------

UsageRules::UsageRules()
    : Base(str("usage-rules")),
      retention_expires_(str("retention-expires")),
      ruleset_reference_(str("ruleset-reference")),
      note_well_(str("note-well")) {}

int UsageRules::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  Base* m[] = {&retransmission_allowed_, &retention_expires_, &ruleset_reference_, &note_well_};
  // No Require follows: all four rules are optional, and a usage-rules element without children
  // stays defined.
  ParseMembers(element, m, 4, "UsageRules");
  return defined;
}

str UsageRules::Serialize() {
  Base* m[] = {&retransmission_allowed_, &retention_expires_, &ruleset_reference_, &note_well_};
  SerializeMembers(m, 4);
  return Base::Serialize();
}

void UsageRules::SetIndent(int level) {
  indent = level;
  Base* m[] = {&retransmission_allowed_, &retention_expires_, &ruleset_reference_, &note_well_};
  // The four members are leaves without a SetIndent override, so the Base version is called
  // directly. A member with children of its own would need the virtual call, as Geopriv makes for
  // its first two members.
  for (Base* b : m) b->Base::SetIndent(ChildLevel(level));
}

// --- geopriv ----------------------------------------------------------------------

Geopriv::Geopriv() : Base(str("geopriv")), method_(str("method")), provided_by_(str("provided-by")) {
  namespace_uri = kGeoprivNamespace;
}

int Geopriv::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  Base* m[] = {&location_info_, &usage_rules_, &method_, &provided_by_};
  ParseMembers(element, m, 4, "Geopriv");
  if (defined) {
    // Both checks run even when the first one fails, so each missing element gets its own log
    // line. method and provided-by may be absent.
    Require(location_info_, "Geopriv::Parse: geopriv element is missing the location-info element\n");
    Require(usage_rules_, "Geopriv::Parse: geopriv element is missing the usage-rules element\n");
  }
  return defined;
}

str Geopriv::Serialize() {
  Base* m[] = {&location_info_, &usage_rules_, &method_, &provided_by_};
  SerializeMembers(m, 4);
  return Base::Serialize();
}

void Geopriv::SetIndent(int level) {
  indent = level;
  location_info_.SetIndent(ChildLevel(level));
  usage_rules_.SetIndent(ChildLevel(level));
  method_.Base::SetIndent(ChildLevel(level));
  provided_by_.Base::SetIndent(ChildLevel(level));
}

// --- E911 extension ---------------------------------------------------------------

MsftE911PidfExtn::MsftE911PidfExtn() : Base(str("msftE911PidfExtn")), conference_uri_(str("ConferenceUri")) {
  namespace_uri = kMsftE911Namespace;
}

int MsftE911PidfExtn::Parse(element_iterator element) {
  if (!TreeIsValid(element)) return 0;
  Base* m[] = {&conference_uri_, &conference_mode_, &location_policy_tag_id_};
  ParseMembers(element, m, 3, "MsftE911PidfExtn");
  // ConferenceMode and ConferenceUri are mandatory; LocationPolicyTagID is optional.
  if (defined) {
    Require(conference_mode_,
            "MsftE911PidfExtn::Parse: MsftE911PidfExtn element is missing the ConferenceMode element\n");
    Require(conference_uri_,
            "MsftE911PidfExtn::Parse: MsftE911PidfExtn element is missing the ConferenceUri element\n");
  }
  return defined;
}

str MsftE911PidfExtn::Serialize() {
  Base* m[] = {&conference_uri_, &conference_mode_, &location_policy_tag_id_};
  SerializeMembers(m, 3);
  return Base::Serialize();
}

void MsftE911PidfExtn::DeclareNamespace(const str& prefix) {
  Base::DeclareNamespace(prefix);
  // A prefix declared here is in scope for the children, so nothing more is needed. A default
  // namespace is declared on each child again, because LocationPolicyTagID takes its URI from a
  // different constant and would otherwise fall under this element's default.
  if (!prefix.empty()) return;
  conference_uri_.Base::DeclareNamespace(prefix);
  conference_mode_.Base::DeclareNamespace(prefix);
  location_policy_tag_id_.Base::DeclareNamespace(prefix);
}

void MsftE911PidfExtn::SetIndent(int level) {
  indent = level;
  Base* m[] = {&conference_uri_, &conference_mode_, &location_policy_tag_id_};
  for (Base* b : m) b->Base::SetIndent(ChildLevel(level));
}

}  // namespace pidf
