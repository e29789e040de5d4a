#pragma once
// The enumerations of the contact model. Each carries a table of member
// names and the same family of static operations: plain and qualified
// names, parsing either form back (ASCII case folded, whole text), and
// stepping through the members in declaration order. One past the last
// member is the end value: no member, used for "none" and for unknown text.

#include <cstdint>

#include "core/str.h"

// Members of E: enum Value; kEnd; kTypeName; kNames[kEnd]; kQualified[kEnd].
template <typename E>
struct enum_family : E {
  using Value = typename E::Value;

  static str Separator() { return str("::"); }
  static str TypeName() { return str(E::kTypeName); }
  static str Namespace() { return str(); }
  static str QualifiedTypeName() { return TypeName(); }

  static str ToString(int v) { return IsMember(v) ? str(E::kNames[v]) : str(); }
  static str ToQualifiedString(int v) { return IsMember(v) ? str(E::kQualified[v]) : str(); }
  static Value FromString(const str& text) { return Lookup(text, E::kNames); }
  static Value FromQualifiedString(const str& text) { return Lookup(text, E::kQualified); }

  static Value Next(int v) {
    if (v == E::kEnd) return static_cast<Value>(0);
    if (v >= 0 && v < E::kEnd - 1) return static_cast<Value>(v + 1);
    return End();
  }
  static Value Previous(int v) {
    if (v == 0) return End();
    if (v > 0 && v < E::kEnd) return static_cast<Value>(v - 1);
    return Last();
  }
  static Value First() { return Next(E::kEnd); }
  static Value Last() { return static_cast<Value>(E::kEnd - 1); }
  static bool IsValid(int32_t n) { return n >= First() && n <= Last(); }
  static Value End() { return static_cast<Value>(E::kEnd); }

 private:
  static bool IsMember(int v) { return v >= 0 && v < E::kEnd; }
  static Value Lookup(const str& text, const char* const* names) {
    if (text.empty()) return End();
    for (int i = 0; i < E::kEnd; ++i)
      if (text == str(names[i])) return static_cast<Value>(i);
    return End();
  }
};

#define CONTACT_QUALIFIED(type, name) type "::" name

struct DetailCategoryTable {
  enum Value : int32_t {
    Address, Birthday, DisplayLabel, EmailAddress, Family, Favorite, Gender, Name, Note, Organization,
    PhoneNumber, Presence, Ringtone, Tag, Thumbnail, Timestamp, Title, Url, Unknown
  };
  static constexpr int kEnd = 19;
  static constexpr const char* kTypeName = "DetailCategory";
  static constexpr const char* kNames[kEnd] = {
      "Address", "Birthday", "DisplayLabel", "EmailAddress", "Family", "Favorite", "Gender",
      "Name",    "Note",     "Organization", "PhoneNumber",  "Presence", "Ringtone", "Tag",
      "Thumbnail", "Timestamp", "Title", "Url", "Unknown"};
#define Q(n) CONTACT_QUALIFIED("DetailCategory", n)
  static constexpr const char* kQualified[kEnd] = {
      Q("Address"), Q("Birthday"), Q("DisplayLabel"), Q("EmailAddress"), Q("Family"),
      Q("Favorite"), Q("Gender"), Q("Name"), Q("Note"), Q("Organization"), Q("PhoneNumber"),
      Q("Presence"), Q("Ringtone"), Q("Tag"), Q("Thumbnail"), Q("Timestamp"), Q("Title"),
      Q("Url"), Q("Unknown")};
#undef Q
};
using DetailCategory = enum_family<DetailCategoryTable>;

struct SourceIndicatorTable {
  enum Value : int32_t { InputForCall, OriginallyCalled, AssertedTel, AssertedSip, Unknown };
  static constexpr int kEnd = 5;
  static constexpr const char* kTypeName = "SourceIndicator";
  static constexpr const char* kNames[kEnd] = {"InputForCall", "OriginallyCalled", "AssertedTel",
                                               "AssertedSip", "Unknown"};
#define Q(n) CONTACT_QUALIFIED("SourceIndicator", n)
  static constexpr const char* kQualified[kEnd] = {Q("InputForCall"), Q("OriginallyCalled"),
                                                   Q("AssertedTel"), Q("AssertedSip"), Q("Unknown")};
#undef Q
};
using SourceIndicator = enum_family<SourceIndicatorTable>;

struct NameSubCategoryTable {
  enum Value : int32_t { NickName, FirstName, MiddleName, LastName, DisplayName, Unqualified };
  static constexpr int kEnd = 6;
  static constexpr const char* kTypeName = "SubCategory";
  static constexpr const char* kNames[kEnd] = {"NickName", "FirstName", "MiddleName",
                                               "LastName", "DisplayName", "Unqualified"};
#define Q(n) CONTACT_QUALIFIED("SubCategory", n)
  static constexpr const char* kQualified[kEnd] = {Q("NickName"), Q("FirstName"), Q("MiddleName"),
                                                   Q("LastName"), Q("DisplayName"), Q("Unqualified")};
#undef Q
};
using NameSubCategory = enum_family<NameSubCategoryTable>;

struct NumberSubCategoryTable {
  enum Value : int32_t { Home, Mobile, Office, ReplyTo, VoiceMail, Unqualified };
  static constexpr int kEnd = 6;
  static constexpr const char* kTypeName = "SubCategory";
  static constexpr const char* kNames[kEnd] = {"Home", "Mobile", "Office", "ReplyTo", "VoiceMail",
                                               "Unqualified"};
#define Q(n) CONTACT_QUALIFIED("SubCategory", n)
  static constexpr const char* kQualified[kEnd] = {Q("Home"), Q("Mobile"), Q("Office"),
                                                   Q("ReplyTo"), Q("VoiceMail"), Q("Unqualified")};
#undef Q
};
using NumberSubCategory = enum_family<NumberSubCategoryTable>;

struct ContactAccessResultTable {
  enum Value : int32_t {
    AllGood, ErrorNotSupportedByManager, ErrorContactNotFound, ErrorInvalidArgument,
    ErrorRequestPending, ErrorNotInitialized
  };
  static constexpr int kEnd = 6;
  static constexpr const char* kTypeName = "ContactAccessResult";
  static constexpr const char* kNames[kEnd] = {"AllGood", "ErrorNotSupportedByManager",
                                               "ErrorContactNotFound", "ErrorInvalidArgument",
                                               "ErrorRequestPending", "ErrorNotInitialized"};
#define Q(n) CONTACT_QUALIFIED("ContactAccessResult", n)
  static constexpr const char* kQualified[kEnd] = {
      Q("AllGood"), Q("ErrorNotSupportedByManager"), Q("ErrorContactNotFound"),
      Q("ErrorInvalidArgument"), Q("ErrorRequestPending"), Q("ErrorNotInitialized")};
#undef Q
};
using ContactAccessResult = enum_family<ContactAccessResultTable>;

struct ContactManagersTable {
  enum Value : int32_t { Memory, Abs, OcsContactList, Ldap, Ocip, InternalTbook, Sip, Vcard, Unknown };
  static constexpr int kEnd = 9;
  static constexpr const char* kTypeName = "ContactManagers";
  static constexpr const char* kNames[kEnd] = {"Memory", "Abs", "OcsContactList", "Ldap", "Ocip",
                                               "InternalTbook", "Sip", "Vcard", "Unknown"};
#define Q(n) CONTACT_QUALIFIED("ContactManagers", n)
  static constexpr const char* kQualified[kEnd] = {Q("Memory"), Q("Abs"), Q("OcsContactList"),
                                                   Q("Ldap"), Q("Ocip"), Q("InternalTbook"),
                                                   Q("Sip"), Q("Vcard"), Q("Unknown")};
#undef Q
};
using ContactManagers = enum_family<ContactManagersTable>;

struct ContactSearchTypeTable {
  enum Value : int32_t { T9, Like, Match, ExpandGroup };
  static constexpr int kEnd = 4;
  static constexpr const char* kTypeName = "ContactSearchType";
  static constexpr const char* kNames[kEnd] = {"T9", "Like", "Match", "ExpandGroup"};
#define Q(n) CONTACT_QUALIFIED("ContactSearchType", n)
  static constexpr const char* kQualified[kEnd] = {Q("T9"), Q("Like"), Q("Match"), Q("ExpandGroup")};
#undef Q
};
using ContactSearchType = enum_family<ContactSearchTypeTable>;

struct ContactTypeTable {
  enum Value : int32_t { Group, Person, Device };
  static constexpr int kEnd = 3;
  static constexpr const char* kTypeName = "ContactType";
  static constexpr const char* kNames[kEnd] = {"Group", "Person", "Device"};
#define Q(n) CONTACT_QUALIFIED("ContactType", n)
  static constexpr const char* kQualified[kEnd] = {Q("Group"), Q("Person"), Q("Device")};
#undef Q
};
using ContactType = enum_family<ContactTypeTable>;

#undef CONTACT_QUALIFIED
