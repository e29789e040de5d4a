#include "webclient/ab_contact.h"

#include "core/encode.h"
#include "xml/xml_tree.h"

namespace {

str with_sip_scheme(const str& text) {
  str lower = text.to_lower();
  return lower.contains("sip:", true) ? lower : "sip:" + lower;
}

}  // namespace

str AbContactRecord::CleanNumber(const str& text) {
  str trimmed = text.trim(" \t\r\n");
  str out;
  for (int i = 0; i < trimmed.length(); ++i) {
    char c = trimmed.data()[i];
    if (c != ' ' && c != '|') out += c;
  }
  return out;
}

str AbContactRecord::AttributeValue(const xml_tree& values, bool clean, bool& found) {
  if (!values.IsValid() || values.GetTagName() != "AttributeValues") return str();
  xml_tree::const_child_iterator any = values.FindChild("anyType");
  if (!any.valid()) return str();
  str type = any->GetAttribute("xsi:type");
  str value;
  if (type == "xsd:string") value = any->GetText();
  else if (type == "xsd:base64Binary") value = base64_decode(any->GetText());
  if (clean) value = CleanNumber(value);
  if (!value.empty()) found = true;
  return value;
}

bool AbContactRecord::Parse(const xml_tree& element) {
  *this = AbContactRecord();
  bool name = false, address = false, mail_found = false, other = false;
  if (!element.IsValid() || element.GetTagName() != "AbContact") return false;
  xml_tree::const_child_iterator attributes = element.FindChild("AbAttributes");
  if (!attributes.valid()) return false;
  struct text_field {
    const char* attribute;
    str AbContactRecord::*field;
    bool clean;
    int flag;  // 0 name, 1 address, 2 mail, 3 other
  };
  static const text_field kFields[] = {
      {"givenName", &AbContactRecord::given_name, false, 0},
      {"sn", &AbContactRecord::surname, false, 0},
      {"displayName", &AbContactRecord::display_name, false, 0},
      {"telephoneNumber", &AbContactRecord::telephone_number, true, 1},
      {"otherTelephone", &AbContactRecord::other_telephone, true, 1},
      {"mobile", &AbContactRecord::mobile, true, 1},
      {"otherMobile", &AbContactRecord::other_mobile, true, 1},
      {"homeNumber", &AbContactRecord::home_number, true, 1},
      {"otherHomeNumber", &AbContactRecord::other_home_number, true, 1},
      {"mail", &AbContactRecord::mail, false, 2},
      {"title", &AbContactRecord::title, false, 3},
      {"company", &AbContactRecord::company, false, 3},
      {"physicalDeliveryOfficeName", &AbContactRecord::office, false, 3},
  };
  bool* flags[] = {&name, &address, &mail_found, &other};
  for (const xml_tree& attribute : attributes->GetChildList()) {
    if (attribute.GetTagName() != "AbContactAttribute") continue;
    xml_tree::const_child_iterator name_element = attribute.FindChild("AttributeName");
    if (!name_element.valid()) continue;
    str attribute_name = name_element->GetText();
    xml_tree::const_child_iterator values_it = attribute.FindChild("AttributeValues");
    const xml_tree& values = values_it.valid() ? *values_it : xml_tree::kEmptyTree;
    if (attribute_name == "msRTCSIP-PrimaryUserAddress") {
      sip_uri = with_sip_scheme(AttributeValue(values, false, address));
      continue;
    }
    if (attribute_name == "groupType") {
      bool unused = false;
      str value = AttributeValue(values, false, unused);
      // Bit 7 clear in the first and the last byte; an empty value reads
      // as zero bytes.
      unsigned char first = value.empty() ? 0 : static_cast<unsigned char>(value.data()[0]);
      unsigned char last = value.empty() ? 0 : static_cast<unsigned char>(value.data()[value.length() - 1]);
      is_group = (first & 0x80) == 0 && (last & 0x80) == 0 ? 1 : 0;
      continue;
    }
    for (const text_field& f : kFields) {
      if (attribute_name != f.attribute) continue;
      this->*(f.field) = AttributeValue(values, f.clean, *flags[f.flag]);
      break;
    }
  }
  (void)other;
  return (name && address) || (is_group != 0 && mail_found);
}

bool DirectoryObjectRecord::Parse(const xml_tree& element) {
  *this = DirectoryObjectRecord();
  if (!element.IsValid() || element.GetTagName() != "ActiveDirectoryObjectInfo") return false;
  for (const xml_tree& child : element.GetChildList()) {
    const str& tag = child.GetTagName();
    if (tag == "displayName") display_name = child.GetText();
    else if (tag == "sipUri") sip_uri = with_sip_scheme(child.GetText());
    else if (tag == "mail") mail = child.GetText().to_lower();
  }
  return !display_name.empty() && (!sip_uri.empty() || !mail.empty());
}
