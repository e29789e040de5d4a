/*
 * Declares the location containers that a status holds and the leaf elements inside them. Each
 * container keeps its children by value and hands out references to them, so callers fill in or
 * read a child in place and the container picks up the change at its next Serialize. The
 * containers override Parse, Serialize and SetIndent together, and a new child has to be added to
 * all three.
 */
#pragma once
// Location elements of a PIDF-LO document: geopriv with its location-info
// (civic address) and usage rules, and the E911 extension element.

#include "pidf/base.h"

namespace pidf {

// A leaf that differs from a plain Base just in its tag and namespace URI, which is not the one of
// the extension element around it.
class LocationPolicyTagID : public Base {
 public:
  LocationPolicyTagID();
  ~LocationPolicyTagID() override = default;
};

// The civic fields in the order they are written.
enum class CivicField {
  country, A1, A2, A3, A4, A5, A6, PRM, PRD, RD, STS, POD, POM, RDSEC, RDBR, RDSUBBR,
  HNO, HNS, LMK, LOC, FLR, NAM, PC, BLD, UNIT, ROOM, SEAT, PLC, PCN, POBOX, ADDCODE
};
// Must equal the number of CivicField enumerators: it sizes the field array, the name table and
// the pointer arrays, and bounds the loops over them.
constexpr int kCivicFieldCount = 31;

class CivicAddress : public LanguageBase {
 public:
  CivicAddress();
  CivicAddress(const CivicAddress& other) = default;
  ~CivicAddress() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;

  // The enumerator is used directly as the array index, so only named CivicField values may be
  // passed.
  Base& field(CivicField f) { return fields_[static_cast<int>(f)]; }
  const Base& field(CivicField f) const { return fields_[static_cast<int>(f)]; }
  // The decoded text of the first field of that name (any case); empty
  // when no field has the name.
  str GetFieldText(const str& name) const;
  // Display text from a format with {FIELD} placeholders and the escapes
  // \n, \\, \{ and \}.
  str GenerateDisplayString(const str& format) const;

 private:
  // Fills out with pointers to the fields in enum order. The caller provides room for
  // kCivicFieldCount entries, and the pointers are good only while this object lives.
  void members(Base** out);
  // Every field is present from construction on; whether one was read or set is told by its own
  // defined flag, not by its place in the array.
  Base fields_[kCivicFieldCount];
};

class LocationInfo : public Base {
 public:
  LocationInfo() : Base(str("location-info")) {}
  ~LocationInfo() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  CivicAddress& civic_address() { return civic_address_; }
  const CivicAddress& civic_address() const { return civic_address_; }

 private:
  CivicAddress civic_address_;
};

class UsageRules : public Base {
 public:
  UsageRules();
  ~UsageRules() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  RetransmissionAllowed& retransmission_allowed() { return retransmission_allowed_; }
  Base& retention_expires() { return retention_expires_; }
  Base& ruleset_reference() { return ruleset_reference_; }
  LanguageBase& note_well() { return note_well_; }

 private:
  RetransmissionAllowed retransmission_allowed_;
  Base retention_expires_;
  Base ruleset_reference_;
  // A LanguageBase rather than a plain Base, unlike the two members before it.
  LanguageBase note_well_;
};

class Geopriv : public Base {
 public:
  Geopriv();
  ~Geopriv() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  LocationInfo& location_info() { return location_info_; }
  const LocationInfo& location_info() const { return location_info_; }
  UsageRules& usage_rules() { return usage_rules_; }
  Base& method() { return method_; }
  Base& provided_by() { return provided_by_; }

 private:
  // location_info_ and usage_rules_ are required by Parse, the two members after them are not.
  LocationInfo location_info_;
  UsageRules usage_rules_;
  Base method_;
  Base provided_by_;
};

class MsftE911PidfExtn : public Base {
 public:
  MsftE911PidfExtn();
  ~MsftE911PidfExtn() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  // Overridden because a default namespace has to be declared on the children as well; a prefixed
  // one goes on this element alone.
  void DeclareNamespace(const str& prefix) override;
  void SetIndent(int level) override;
  Base& conference_uri() { return conference_uri_; }
  ConferenceMode& conference_mode() { return conference_mode_; }
  LocationPolicyTagID& location_policy_tag_id() { return location_policy_tag_id_; }

 private:
  Base conference_uri_;
  ConferenceMode conference_mode_;
  LocationPolicyTagID location_policy_tag_id_;
};

}  // namespace pidf
