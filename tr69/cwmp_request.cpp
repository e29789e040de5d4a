#include "tr69/cwmp_request.h"

std::vector<const xml_tree*> cwmp_elements(const xml_tree& parent) {
  std::vector<const xml_tree*> out;
  for (auto it = parent.ChildrenBegin(); it != parent.GetChildList().end(); ++it) {
    const str& name = it->GetTagName();
    if (name.empty() || name[0] == '?' || name[0] == '!') continue;
    out.push_back(&*it);
  }
  return out;
}

cwmp_request::cwmp_request(const str& body_element) : body(body_element, true) {
  const auto in_body = cwmp_elements(body);
  if (in_body.empty()) return;
  method = in_body.front();
  const auto in_method = cwmp_elements(*method);
  if (!in_method.empty()) list = in_method.front();
}

std::vector<const xml_tree*> cwmp_request::members() const {
  return method != nullptr ? cwmp_elements(*method) : std::vector<const xml_tree*>();
}

std::vector<const xml_tree*> cwmp_request::items() const {
  return list != nullptr ? cwmp_elements(*list) : std::vector<const xml_tree*>();
}

str cwmp_inner(const xml_tree& element) { return element.GetInnerXml().trim(); }

str cwmp_value(const xml_tree& element) { return xml_unescape(element.GetInnerXml()); }
