#pragma once
// Directory entries of the address-book service, read from parsed XML:
// AbContact elements (a list of AbContactAttribute elements, each an
// AttributeName and typed AttributeValues) and the members of a
// distribution list (ActiveDirectoryObjectInfo). An entry is usable when it
// is a person that can be called, or a group with a mail address.
//
// Element names are compared in full, prefix included, without regard to
// case.

#include "core/str.h"

class xml_tree;

struct AbContactRecord {
  str display_name;
  str given_name;
  str surname;
  str sip_uri;  // lower case, "sip:" in front
  str telephone_number;
  str other_telephone;
  str mobile;
  str other_mobile;
  str home_number;
  str other_home_number;
  str mail;
  str title;
  str company;
  str office;
  int is_group = 0;

  // Fills the record from an AbContact element; true when usable (a name
  // and an address, or a group with mail).
  bool Parse(const xml_tree& element);
  // The first value of an AttributeValues element (xsd:string as text,
  // xsd:base64Binary decoded, other types empty); sets found when not
  // empty.
  static str AttributeValue(const xml_tree& values, bool clean, bool& found);
  // Without blanks, tabs, CR and LF at the ends and without any blank or
  // "|" inside.
  static str CleanNumber(const str& text);
};

struct DirectoryObjectRecord {
  str display_name;
  str sip_uri;  // lower case, "sip:" in front
  str mail;     // lower case

  // From an ActiveDirectoryObjectInfo element; true when it has a display
  // name and a SIP address or mail.
  bool Parse(const xml_tree& element);
};
