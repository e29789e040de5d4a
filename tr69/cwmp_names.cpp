// The ACS's requests for parameter names and attributes, and for adding
// and deleting object instances.

#include "core/log.h"
#include "settings/settings.h"
#include "tr69/cwmp_request.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

void tr69::handle_get_parameter_names(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 GetParameterNames");
  str path;
  bool next_level = false;
  const cwmp_request r(request.GetBody());
  for (const xml_tree* m : r.members()) {
    if (m->GetTagName().equals(str("ParameterPath"), false)) path = cwmp_inner(*m);
    if (m->GetTagName().equals(str("NextLevel"), false)) next_level = cwmp_inner(*m).to_int(0) == 1;
  }
  if (path.empty()) path = str("Device.");
  const str names = params.GetParameterNames(path, next_level);
  if (names.equals(str("FAULT"), false))
    send_answer(request.GetCwmpId(), fault_text(9005));
  else
    send_answer(request.GetCwmpId(), "<cwmp:GetParameterNamesResponse>" + names + "</cwmp:GetParameterNamesResponse>");
}

void tr69::handle_set_parameter_attributes(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 SetParameterAttributes");
  bool result = true;
  const cwmp_request r(request.GetBody());
  const auto items = r.items();
  if (items.size() > static_cast<size_t>(kMaxParameters)) {
    resources_exceeded(request.GetCwmpId(), static_cast<int>(items.size()));
    return;
  }
  for (const xml_tree* item : items) {
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Current segment is %s", item->ToString(false).c_str());
    if (!item->GetTagName().equals(str("SetParameterAttributesStruct"), false)) continue;
    str name;
    bool change = false;
    int modifier = kParamPassive;
    for (const xml_tree* child : cwmp_elements(*item)) {
      const str& tag = child->GetTagName();
      if (tag.equals(str("Name"), false)) {
        name = cwmp_inner(*child);
      } else if (tag.equals(str("NotificationChange"), false)) {
        change = parse_bool(cwmp_inner(*child), false);
      } else if (tag.equals(str("Notification"), false)) {
        const int n = cwmp_inner(*child).to_int(0);
        modifier = n == 0 ? kParamSilent : n == 2 ? kParamActive : kParamPassive;
      }
    }
    if (change && !name.empty()) {
      log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Change attributes for parameter %s", name.c_str());
      result = params.set_parameter_attribute(name, modifier);
    }
  }
  if (result)
    send_answer(request.GetCwmpId(),
                str("<cwmp:SetParameterAttributesResponse></cwmp:SetParameterAttributesResponse>"));
  else
    send_fault(9003, request.GetCwmpId());
}

void tr69::handle_get_parameter_attributes(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 GetParameterAttributes");
  // Partial paths are counted by the names they stand for.
  list<str> names;
  int count = 0;
  const cwmp_request r(request.GetBody());
  const auto items = r.items();
  for (size_t i = 0; i < items.size() && count <= kMaxParameters; ++i) {
    if (!items[i]->GetTagName().equals(str("string"), false)) continue;
    const str name = cwmp_inner(*items[i]);
    names.push_back(name);
    count += name.ends_with(".") ? params.get_names_for_partial_path(name).count() : 1;
  }
  if (count > kMaxParameters) {
    resources_exceeded(request.GetCwmpId(), count);
    return;
  }
  send_answer(request.GetCwmpId(), "<cwmp:GetParameterAttributesResponse>\n" + params.get_parameter_attributes(names) +
                                       "</cwmp:GetParameterAttributesResponse>\n");
}

void tr69::handle_add_object(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 AddObject");
  params.suppress_notify = 1;
  write_setting(sid::tr69_bootstrap, str("off"));
  host_.provisioning_done();
  params.suppress_notify = 0;
  request_store();
  str name;
  const cwmp_request r(request.GetBody());
  for (const xml_tree* m : r.members()) {
    if (m->GetTagName().equals(str("ObjectName"), false)) name = cwmp_inner(*m);
    if (m->GetTagName().equals(str("ParameterKey"), false)) params.set_parameter_key(cwmp_inner(*m));
  }
  if (name.empty()) {
    send_answer(request.GetCwmpId(), fault_text(9003));
    return;
  }
  const int n = params.AddObject(name);
  if (n > 0)
    send_answer(request.GetCwmpId(), str::format("<cwmp:AddObjectResponse><InstanceNumber>%d</InstanceNumber>"
                                                 "<Status>0</Status></cwmp:AddObjectResponse>",
                                                 n));
  else
    send_answer(request.GetCwmpId(), fault_text(9004));
}

void tr69::handle_delete_object(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 DeleteObject");
  str name;
  const cwmp_request r(request.GetBody());
  for (const xml_tree* m : r.members()) {
    if (m->GetTagName().equals(str("ObjectName"), false)) {
      name = cwmp_inner(*m);
      log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Delete Object %s", name.c_str());
      if (!name.empty()) params.DeleteObject(name);
    }
    if (m->GetTagName().equals(str("ParameterKey"), false)) params.set_parameter_key(cwmp_inner(*m));
  }
  if (name.empty())
    send_answer(request.GetCwmpId(), fault_text(9003));
  else
    send_answer(request.GetCwmpId(), str("<cwmp:DeleteObjectResponse><Status>0</Status></cwmp:DeleteObjectResponse>"));
}
